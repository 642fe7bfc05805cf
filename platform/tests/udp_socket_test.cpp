/*
 * Tests UdpSocket over IPv4 loopback. Datagrams larger than the receive buffer come back as
 * too_large rather than cut short, and an idle receive ends in timeout. Binding a port that is
 * already held fails with the system's text, and every open socket is close-on-exec. Sockets are
 * bound to port 0 and local_port reads back the port the system chose.
 */
#include "platform/udp_socket.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <string>

namespace harnwick {
namespace {

using namespace std::chrono_literals;

TEST(UdpSocket, DatagramsThatDoNotFitAreReportedNotCut) {
  auto rx = UdpSocket::open();
  ASSERT_TRUE(rx.ok());
  ASSERT_TRUE(rx.value().bind(kIpv4Loopback, 0).ok());
  ASSERT_TRUE(rx.value().set_receive_timeout(2000ms).ok());  // a hang guard
  const std::uint16_t port = rx.value().local_port();
  ASSERT_NE(port, 0);
  auto tx = UdpSocket::open();
  ASSERT_TRUE(tx.ok());

  char buffer[16];
  // The sizes sit around the 16-byte buffer: 16 fits exactly and 17 is one byte over. 0 is an
  // empty datagram that still counts, 5000 is far over, and the final 3 shows that the next
  // receive still gets the following datagram whole.
  struct {
    std::size_t size;
    UdpSocket::Receive status;
  } cases[] = {{16, UdpSocket::Receive::datagram}, {17, UdpSocket::Receive::too_large},
               {0, UdpSocket::Receive::datagram},  {5000, UdpSocket::Receive::too_large},
               {3, UdpSocket::Receive::datagram}};
  for (const auto& c : cases) {
    ASSERT_TRUE(tx.value().send_to(kIpv4Loopback, port, std::string(c.size, 'x')).ok());
    const auto got = rx.value().receive(buffer, sizeof buffer);
    EXPECT_EQ(got.status, c.status) << c.size;
    // Size and bytes are checked only for datagrams that fit; after too_large the buffer's
    // contents are not examined.
    if (c.status == UdpSocket::Receive::datagram) {
      EXPECT_EQ(got.size, c.size);
      EXPECT_EQ(std::string(buffer, got.size), std::string(c.size, 'x'));
    }
  }
}

TEST(UdpSocket, ReceiveTimesOutAndBindConflictsCarryTheSystemText) {
  auto a = UdpSocket::open();
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(a.value().bind(kIpv4Loopback, 0).ok());
  ASSERT_TRUE(a.value().set_receive_timeout(20ms).ok());
  char buffer[8];
  EXPECT_EQ(a.value().receive(buffer, sizeof buffer).status, UdpSocket::Receive::timeout);

  auto b = UdpSocket::open();
  ASSERT_TRUE(b.ok());
  // This is the same loopback address and port that `a` still holds bound, so the bind has to
  // fail.
  const Status bound = b.value().bind(kIpv4Loopback, a.value().local_port());
  ASSERT_FALSE(bound.ok());
  EXPECT_EQ(bound.error(), "Address already in use");

  // A moved-from socket is closed once, by its new owner.
  UdpSocket moved = std::move(a).value();
  // The socket that was moved into still reports the port `a` bound, so the descriptor went with
  // the move.
  EXPECT_NE(moved.local_port(), 0);
}

TEST(UdpSocket, IsCloseOnExec) {
  // Every socket this test process holds is one of ours: each must be close-on-exec, or a child
  // started later would keep the port bound after we close it.
  auto socket = UdpSocket::open();
  ASSERT_TRUE(socket.ok());
  ASSERT_TRUE(socket.value().bind(kIpv4Loopback, 0).ok());
  int sockets = 0;
  // Walks the process's open descriptors through /proc. Links that cannot be read are skipped
  // through the error code instead of throwing, and targets that do not start with "socket:" are
  // skipped too.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(entry.path(), ec);
    if (ec || target.string().rfind("socket:", 0) != 0) continue;
    const int fd = std::stoi(entry.path().filename().string());
    ++sockets;
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << target;
  }
  // At least the socket opened above must have been found among the descriptors.
  EXPECT_GE(sockets, 1);
}

}  // namespace
}  // namespace harnwick
