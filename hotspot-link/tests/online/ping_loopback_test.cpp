// The real `ping` of the loopback addresses, inside a network namespace of its own that holds
// nothing but `lo`: nothing can leave the machine.
#include <gtest/gtest.h>
#include <sched.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "hotspot-link/online/ping.h"
#include "missing_tool.h"
#include "platform/process.h"

namespace harnwick {
namespace {

constexpr const char* kSystemPath = "/usr/sbin:/usr/bin:/sbin:/bin";

TEST(PingLoopback, RealPingOfLoopbackAnswers) {
  for (const char* tool : {"ping", "ip"}) {
    if (!find_program(tool, kSystemPath)) HARNWICK_SKIP_FOR_MISSING_TOOL(tool, "");
  }
  std::string skip;
  std::vector<PingResult> results;
  // The namespace belongs to this thread (and the threads and children it starts) only.
  std::thread worker([&] {
    if (::unshare(CLONE_NEWNET) != 0) {
      skip = std::string("no network namespace here: ") + std::strerror(errno);
      return;
    }
    SpawnOptions up;
    up.program = "ip";
    up.args = {"link", "set", "lo", "up"};
    up.extra_env = {std::string("PATH=") + kSystemPath};
    auto ip = Process::spawn(up);
    ASSERT_TRUE(ip) << ip.error();
    ASSERT_EQ(ip.value()->wait(), 0);
    PingOptions options;
    options.extra_env = {std::string("PATH=") + kSystemPath};
    results = collect_pings(start_pings({"127.0.0.1", " ::1 "}, 16, options));
  });
  worker.join();
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].ok);
  ASSERT_TRUE(results[0].ms.has_value());
  EXPECT_GE(*results[0].ms, 0.0);
  EXPECT_EQ(results[1].host, " ::1 ");
  EXPECT_TRUE(results[1].ok);
}

}  // namespace
}  // namespace harnwick
