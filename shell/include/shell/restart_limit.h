// Whether a page whose web process died is loaded again: yes, unless it has died `times` times
// within `period` (then loading it yet again would only repeat the failure).
//
// Thread-safety: none; one thread (the UI thread) uses it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace harnwick {

class RestartLimit {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RestartLimit(std::size_t times = 3, Clock::duration period = std::chrono::minutes(1));

  // Notes a death at `now` (times never go back). True: load the page again; false: this is the
  // `times`-th death less than `period` after the first of them.
  bool may_reload(Clock::time_point now);

 private:
  const std::size_t times_;
  const Clock::duration period_;
  std::deque<Clock::time_point> deaths_;  // the last `times` at most, oldest first
};

}  // namespace harnwick
