// Tests that need an outside program (Xvfb, sshd, socat, ...) that scripts/install-deps installs.
// Run by hand, a test whose program is missing skips, naming it. Run by scripts/test (which sets
// HARNWICK_REQUIRE_TOOLS=1), it fails instead, naming it: a broken install step must not hide a
// family of tests behind skips. Skips for what no install step can give (no permission to make a
// namespace, a kernel without some feature) use GTEST_SKIP directly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace harnwick {

// True when HARNWICK_REQUIRE_TOOLS is set to anything but "" or "0".
bool tools_required();

// "missing tool: TOOL", then ": DETAIL" when there is one.
std::string missing_tool_text(std::string_view tool, std::string_view detail = {});

}  // namespace harnwick

// Ends the current test (or SetUp) for a missing program: a skip, or a failure when
// tools_required(). `tool` names the program as the install step gives it; `detail` says more.
#define HARNWICK_SKIP_FOR_MISSING_TOOL(tool, detail)                                         \
  do {                                                                                       \
    if (::harnwick::tools_required())                                                        \
      GTEST_FAIL() << ::harnwick::missing_tool_text((tool), (detail))                        \
                   << " (scripts/install-deps installs it; HARNWICK_REQUIRE_TOOLS is set)";   \
    GTEST_SKIP() << ::harnwick::missing_tool_text((tool), (detail));                         \
  } while (0)
