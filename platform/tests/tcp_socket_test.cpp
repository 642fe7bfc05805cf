#include "platform/tcp_socket.h"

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
  EXPECT_EQ(socket_address_text(v6.value().front()), "[::1]:65535");
}

TEST(TcpSocket, RefusedConnectionCarriesTheSystemText) {
  // A loopback port that was just released: nobody listens there.
  int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&a), len), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len), 0);
  ::close(probe);
  const auto address = resolve_tcp("127.0.0.1", ntohs(a.sin_port));
  ASSERT_TRUE(address);
  const std::atomic<bool> stop{false};
  const auto connected = TcpSocket::connect(address.value().front(), std::chrono::seconds(5), &stop);
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error(), "Connection refused");
}

TEST(TcpSocket, ReceiveTellsDataTimeOutAndClose) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  TcpSocket ours(fds[0]);
  ASSERT_TRUE(ours.set_receive_timeout(std::chrono::milliseconds(20)));
  char buf[16];
  EXPECT_EQ(ours.receive(buf, sizeof buf).kind, TcpSocket::Received::Kind::timeout);
  ASSERT_EQ(::send(fds[1], "abc", 3, 0), 3);
  const auto got = ours.receive(buf, sizeof buf);
  EXPECT_EQ(got.kind, TcpSocket::Received::Kind::data);
  EXPECT_EQ(std::string(buf, got.size), "abc");
  ::close(fds[1]);
  EXPECT_EQ(ours.receive(buf, sizeof buf).kind, TcpSocket::Received::Kind::closed);
}

}  // namespace
}  // namespace harnwick
