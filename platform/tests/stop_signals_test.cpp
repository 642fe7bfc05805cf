/*
 * Checks that signal_ignored reports true only while SIGHUP's disposition is SIG_IGN, trying the
 * default action, ignore and a do-nothing handler in turn.
 */
#include "platform/stop_signals.h"

#include <gtest/gtest.h>

namespace harnwick {
namespace {

void keep_signal(int) {}

TEST(StopSignals, OnlyAnIgnoredSignalCountsAsIgnored) {
  struct Case {
    void (*action)(int);
    bool ignored;
  };
  const Case cases[] = {{SIG_DFL, false}, {SIG_IGN, true}, {keep_signal, false}};
  // The current SIGHUP disposition is saved so that the test can put it back when it ends.
  struct sigaction old {};
  ::sigaction(SIGHUP, nullptr, &old);
  for (const auto& c : cases) {
    struct sigaction action {};
    action.sa_handler = c.action;
    ::sigaction(SIGHUP, &action, nullptr);
    EXPECT_EQ(signal_ignored(SIGHUP), c.ignored);
  }
  ::sigaction(SIGHUP, &old, nullptr);
}

}  // namespace
}  // namespace harnwick
