// The fetchers' overall deadline: a server on 127.0.0.1 that takes the connection and never
// answers. This one test waits the full 8 s, so it carries a label of its own ("deadline").
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/text.h"
#include "hotspot-link/online/http_get.h"

namespace harnwick {
namespace {

TEST(HttpsDeadline, ASilentServerEndsTheRequestAtTheDeadline) {
  // Listening without ever accepting: the kernel completes the TCP handshake, nobody speaks TLS.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/?password=hunter2";

  Result<std::string> r = QrzHttpGet(HttpsTestOptions{}).get(url);
  ::close(fd);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Could not reach QRZ: ")) << r.error();
  EXPECT_NE(ascii_lowercase(r.error()).find("time"), std::string::npos) << r.error();
  EXPECT_EQ(r.error().find("hunter2"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace harnwick
