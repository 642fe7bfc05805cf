/*
 * Keeps at most `times` recent deaths. It refuses a reload only when that many deaths fell within
 * less than one period.
 */
#include "shell/restart_limit.h"

#include <algorithm>

namespace harnwick {

RestartLimit::RestartLimit(std::size_t times, Clock::duration period)
    : times_(std::max<std::size_t>(times, 1)), period_(period) {}

bool RestartLimit::may_reload(Clock::time_point now) {
  deaths_.push_back(now);
  if (deaths_.size() > times_) deaths_.pop_front();
  return deaths_.size() < times_ || now - deaths_.front() >= period_;
}

}  // namespace harnwick
