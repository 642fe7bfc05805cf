// A missing outside program skips a test run by hand and fails it when scripts/test asks for
// every tool (HARNWICK_REQUIRE_TOOLS).
#include "missing_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "scoped_env.h"

namespace harnwick {
namespace {

// What the macro reports, caught before it reaches the running test.
void report_missing_socat(::testing::TestPartResultArray& results) {
  ::testing::ScopedFakeTestPartResultReporter reporter(
      ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
  [] { HARNWICK_SKIP_FOR_MISSING_TOOL("socat", "not on PATH"); }();
}

TEST(MissingTool, SkipsByHandAndFailsWhenToolsAreRequired) {
  struct Case {
    const char* value;  // HARNWICK_REQUIRE_TOOLS; nullptr: not set
    ::testing::TestPartResult::Type expected;
  };
  const Case cases[] = {
      {nullptr, ::testing::TestPartResult::kSkip},
      {"", ::testing::TestPartResult::kSkip},
      {"0", ::testing::TestPartResult::kSkip},
      {"1", ::testing::TestPartResult::kFatalFailure},
      {"yes", ::testing::TestPartResult::kFatalFailure},
  };
  for (const Case& c : cases) {
    ScopedEnv env("HARNWICK_REQUIRE_TOOLS", c.value);
    ::testing::TestPartResultArray results;
    report_missing_socat(results);
    const std::string label = c.value ? c.value : "(unset)";
    ASSERT_EQ(results.size(), 1) << label;
    EXPECT_EQ(results.GetTestPartResult(0).type(), c.expected) << label;
    // The tool is named either way.
    EXPECT_THAT(results.GetTestPartResult(0).message(), ::testing::HasSubstr("missing tool: socat: not on PATH"))
        << label;
  }
}

}  // namespace
}  // namespace harnwick
