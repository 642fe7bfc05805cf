// Two decode listeners share one multicast group and port. Multicast could leave the machine, so
// the listening and sending happen in a private network namespace (only loopback, with a
// multicast route) made by `unshare -n`: the outer test runs this executable again in there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "hotspot-link/decodes/udp_listener.h"
#include "loopback_udp.h"
#include "missing_tool.h"
#include "platform/process.h"
#include "wsjtx_datagram.h"

namespace harnwick {
namespace {

constexpr const char* kInsideVar = "HARNWICK_MULTICAST_NETNS";
constexpr Ipv4Address kGroup{239, 255, 0, 1};
constexpr std::uint16_t kPort = 2237;  // a namespace of our own: nothing else listens there

// The part that runs inside the namespace; skipped when run directly.
TEST(UdpMulticast, InsideNamespace) {
  if (!std::getenv(kInsideVar)) GTEST_SKIP() << "runs only inside the test's own network namespace";
  auto a = start_udp_listener(UdpConfig{"239.255.0.1", kPort}, false, UdpUpdateCallback());
  auto b = start_udp_listener(UdpConfig{"239.255.0.1", kPort}, false, UdpUpdateCallback());
  ASSERT_TRUE(wait_until([&] {
    return udp_view(*a).link == LinkState::Online && udp_view(*b).link == LinkState::Online;
  })) << udp_view(*a).link_detail.value_or("") << " / " << udp_view(*b).link_detail.value_or("");

  auto sender = UdpSocket::open();
  ASSERT_TRUE(sender.ok());
  ASSERT_TRUE(sender.value().send_to(kGroup, kPort, wsjtx_decode("WSJT-X", true, 3723000, -7, 0.4, 1500, "~", "CQ MC1ABC")).ok());
  for (auto* w : {a.get(), b.get()}) {
    ASSERT_TRUE(wait_until([&] { return !udp_view(*w).decodes.empty(); }));
    const UdpView v = udp_view(*w);
    EXPECT_EQ(v.decodes.front().message, "CQ MC1ABC");
    EXPECT_EQ(v.decodes.front().time, "01:02:03");
    EXPECT_EQ(v.host, "239.255.0.1");
  }
}

TEST(UdpMulticast, TwoListenersHearOneGroup) {
  if (std::getenv(kInsideVar)) GTEST_SKIP() << "the outer half";
  const auto unshare = find_program("unshare", "/usr/bin:/bin:/usr/sbin:/sbin");
  const auto ip = find_program("ip", "/usr/sbin:/sbin:/usr/bin:/bin");
  if (!unshare.ok()) HARNWICK_SKIP_FOR_MISSING_TOOL("unshare", "");
  if (!ip.ok()) HARNWICK_SKIP_FOR_MISSING_TOOL("ip", "");
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';

  SpawnOptions o;
  o.program = unshare.value();
  o.args = {"-n", "/bin/sh", "-c",
            "set -e; IP=\"$1\"; \"$IP\" link set lo up; \"$IP\" link set lo multicast on; "
            "\"$IP\" route add 224.0.0.0/4 dev lo; exec \"$0\" --gtest_filter=UdpMulticast.InsideNamespace",
            self, ip.value()};
  o.extra_env = {std::string(kInsideVar) + "=1"};
  o.std_out = StdStream::pipe;
  o.std_err = StdStream::pipe;
  auto child = Process::spawn(o);
  ASSERT_TRUE(child.ok()) << child.error();
  std::string out, err;
  read_outputs_to_end(*child.value(), out, err);
  const int code = child.value()->wait();
  if (code != 0 && err.find("unshare failed") != std::string::npos) GTEST_SKIP() << "no network namespace here: " << err;
  EXPECT_EQ(code, 0) << out << err;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out << err;
}

}  // namespace
}  // namespace harnwick
