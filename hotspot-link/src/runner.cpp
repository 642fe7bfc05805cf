/*
 * Stoppable waiting and guarded threads for workers. sleep_unless_stopped checks the StopFlag
 * before each slice of at most kStopSlice, and returns false once stopped or true at the deadline.
 * start_guarded_thread runs a body whose exceptions are swallowed.
 */
#include "hotspot-link/runner.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace harnwick {

bool sleep_unless_stopped(const StopFlag& stop, std::chrono::nanoseconds duration) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + duration;
  for (;;) {
    if (stop.load()) return false;
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return true;
    std::this_thread::sleep_for(std::min<Clock::duration>(left, kStopSlice));
  }
}

WorkerClock WorkerClock::real() {
  return WorkerClock{[] { return std::chrono::steady_clock::now(); },
                     [](const StopFlag& stop, std::chrono::nanoseconds d) { return sleep_unless_stopped(stop, d); }};
}

std::thread start_guarded_thread(std::function<void()> body) {
  try {
    return std::thread([body = std::move(body)] {
      try {
        body();
      } catch (...) {
        // An unexpected fault ends only this thread; the family goes on and can still be stopped.
      }
    });
  } catch (const std::system_error&) {
    // If the system cannot create a thread, the caller gets an empty std::thread, so check
    // joinable() before joining it.
    return std::thread();
  }
}

}  // namespace harnwick
