/*
 * Checks the default RestartLimit against deaths at set offsets from a fixed start, using a fresh
 * limit for each case.
 */
#include "shell/restart_limit.h"

#include <gtest/gtest.h>

#include <vector>

namespace harnwick {
namespace {

using namespace std::chrono_literals;

// Deaths at the given seconds after a start: what each one answers.
TEST(RestartLimit, ReloadsUntilTheThirdDeathWithinAMinute) {
  struct Case {
    const char* what;
    std::vector<double> at;  // seconds
    std::vector<bool> reload;
  };
  // Take the last case as an example. At 70 s the deaths are 0, 50 and 70, and 70 - 0 ≥ 60 allows
  // the reload. At 100 s the death at 0 is pushed out, 100 - 50 = 50 s, and the reload is refused.
  const Case cases[] = {
      {"three at once", {0, 0, 0}, {true, true, false}},
      {"the third just inside the minute", {0, 30, 59.999}, {true, true, false}},
      {"the third a minute after the first", {0, 30, 60}, {true, true, true}},
      {"spread out: never three in a minute", {0, 40, 80, 120, 160}, {true, true, true, true, true}},
      {"the minute counts from the oldest of the last three", {0, 50, 70, 100}, {true, true, true, false}},
  };
  for (const Case& c : cases) {
    RestartLimit limit;
    const RestartLimit::Clock::time_point start{1000h};
    std::vector<bool> got;
    for (double s : c.at)
      got.push_back(limit.may_reload(start + std::chrono::duration_cast<RestartLimit::Clock::duration>(
                                                 std::chrono::duration<double>(s))));
    EXPECT_EQ(got, c.reload) << c.what;
  }
}

}  // namespace
}  // namespace harnwick
