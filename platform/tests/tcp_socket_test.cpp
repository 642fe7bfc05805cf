/*
 * Tests resolve_tcp and socket_address_text on numeric IPv4 and IPv6 addresses. It also tests
 * TcpSocket::connect against a loopback listener and against a port nobody listens on, and the
 * three outcomes of TcpSocket::receive over a socket pair. Loopback sockets bound to port 0 give
 * the tests a free port without fixing a number in advance.
 */
#include "platform/tcp_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace harnwick {
namespace {

TEST(TcpSocket, NumericAddressesResolveAndPrintWithTheirPort) {
  const auto v4 = resolve_tcp("127.0.0.1", 5000);
  ASSERT_TRUE(v4);
  ASSERT_FALSE(v4.value().empty());
  EXPECT_EQ(socket_address_text(v4.value().front()), "127.0.0.1:5000");

  const auto v6 = resolve_tcp("::1", 65535);
  ASSERT_TRUE(v6);
  ASSERT_FALSE(v6.value().empty());
  // IPv6 text puts the address in brackets so that the port's colon stays apart from the address's
  // own colons; 65535 is the top of the port range.
  EXPECT_EQ(socket_address_text(v6.value().front()), "[::1]:65535");
}

// A loopback listener on a free port (listening or not); returns its descriptor and port.
int loopback_socket(bool listening, std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // Binding to port 0 lets the system pick a free port, and getsockname reads the chosen port back
  // into `a`. If any step fails, the descriptor is closed and -1 is returned.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || (listening && ::listen(fd, 1) != 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

TEST(TcpSocket, ConnectsCloseOnExecOrGivesTheSystemText) {
  const std::atomic<bool> stop{false};
  std::uint16_t port = 0;
  const int listener = loopback_socket(true, port);
  ASSERT_GE(listener, 0);
  // The stop flag is never set here, so only the five-second limit or the peer's answer ends the
  // attempt.
  auto connected = TcpSocket::connect(resolve_tcp("127.0.0.1", port).value().front(), std::chrono::seconds(5), &stop);
  ASSERT_TRUE(connected) << connected.error();
  EXPECT_NE(::fcntl(connected.value().fd(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(::fcntl(connected.value().fd(), F_GETFL) & O_NONBLOCK, 0);  // time-outs bound its calls
  ::close(listener);

  // A port that was just released: nobody listens there.
  ::close(loopback_socket(false, port));
  // The port was bound but never listened on, then closed again, so a connect there is refused and
  // the error holds the system's own text.
  const auto refused = TcpSocket::connect(resolve_tcp("127.0.0.1", port).value().front(), std::chrono::seconds(5), &stop);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Connection refused");
}

TEST(TcpSocket, ReceiveTellsDataTimeOutAndClose) {
  int fds[2];
  // A connected Unix-domain pair gives receive a peer without any network; fds[0] goes to
  // TcpSocket and fds[1] is written and closed directly.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  TcpSocket ours(fds[0]);
  ASSERT_TRUE(ours.set_receive_timeout(std::chrono::milliseconds(20)));
  char buf[16];
  // Nothing has been sent yet, so the 20 ms receive time-out ends the call as a timeout instead of
  // leaving it blocked.
  EXPECT_EQ(ours.receive(buf, sizeof buf).kind, TcpSocket::Received::Kind::timeout);
  ASSERT_EQ(::send(fds[1], "abc", 3, 0), 3);
  const auto got = ours.receive(buf, sizeof buf);
  EXPECT_EQ(got.kind, TcpSocket::Received::Kind::data);
  EXPECT_EQ(std::string(buf, got.size), "abc");
  ::close(fds[1]);
  // Once the peer is closed, the next read sees end of stream and reports closed, not an empty
  // data read.
  EXPECT_EQ(ours.receive(buf, sizeof buf).kind, TcpSocket::Received::Kind::closed);
}

}  // namespace
}  // namespace harnwick
