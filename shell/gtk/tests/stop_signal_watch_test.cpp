// The stop-signal watch on GLib's default main context, without a display.
#include "shell-gtk/stop_signal_watch.h"

#include <glib-unix.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/stop_signals.h"

namespace harnwick {
namespace {

// Returns once every signal sent to ourselves so far has reached the default main context's
// sources and they have run: GLib hands signals over through a thread of its own, so a last
// signal (SIGUSR1, watched here) marks the end.
void deliver_signals_sent() {
  bool marked = false;
  g_unix_signal_add(
      SIGUSR1,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return gboolean(G_SOURCE_REMOVE);
      },
      &marked);
  ::kill(::getpid(), SIGUSR1);
  const gint64 give_up = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;  // hang guard
  while (!marked && g_get_monotonic_time() < give_up) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  ASSERT_TRUE(marked) << "the signals never reached the main context";
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

TEST(StopSignalWatch, TheFirstStopSignalStopsOnceAndLaterOnesAreIgnored) {
  for (int first : kStopSignals) {
    int stops = 0;
    {
      StopSignalWatch watch([&] { ++stops; });
      ASSERT_EQ(::kill(::getpid(), first), 0);
      deliver_signals_sent();
      EXPECT_EQ(stops, 1) << strsignal(first);
      for (int again : kStopSignals) ASSERT_EQ(::kill(::getpid(), again), 0);
      deliver_signals_sent();
      EXPECT_EQ(stops, 1) << "a second signal during the exit stops nothing more";
    }
    // No watch any more (the exit goes on after the event loop): the signal still does not end
    // the process, which would otherwise die here of its default action.
    ASSERT_EQ(::kill(::getpid(), first), 0);
    deliver_signals_sent();
    EXPECT_EQ(stops, 1);
  }
}

TEST(StopSignalWatch, ASignalIgnoredWhenTheProgramStartedStaysIgnored) {
  // The watch takes its signals once per process: seen in a fresh run of the test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
        bool stopped = false;
        StopSignalWatch watch([&] { stopped = true; });
        if (!signal_ignored(SIGHUP)) std::_Exit(2);
        ::kill(::getpid(), SIGHUP);
        deliver_signals_sent();
        if (stopped) std::_Exit(3);
        ::kill(::getpid(), SIGTERM);  // the others are still watched
        deliver_signals_sent();
        std::_Exit(stopped ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace harnwick
