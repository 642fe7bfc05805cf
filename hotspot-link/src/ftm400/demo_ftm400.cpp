/*
 * Feeds a scripted radio session into the shared FTM-400 state. One locked step marks the link
 * online and loads a demo GPS fix. Each round then adds the next canned APRS line, publishes a
 * snapshot and waits, until the stop flag is set or the clock's wait returns false.
 */
#include "hotspot-link/ftm400/demo_ftm400.h"

#include <cmath>
#include <cstdint>

namespace harnwick {

void run_demo_ftm400(Ftm400StateRef state, Ftm400UpdateCallback publish, const StopFlag& stop, double speed,
                     const WorkerClock& clock) {
  // A non-finite or non-positive speed falls back to 1, and a speed of 2 halves kDemoAprsPause.
  if (!std::isfinite(speed) || speed <= 0.0) speed = 1.0;
  const auto pause = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(double(kDemoAprsPause.count()) / speed));
  {
    std::lock_guard lock(state->mutex);
    Ftm400State& s = state->value;
    s.link = LinkState::Online;
    s.link_detail.reset();
    const MonoInstant now = clock.now();
    s.handle_line(kDemoGga, now);
    s.handle_line(kDemoRmc, now);
  }
  for (std::uint64_t n = 0; !stop.load(); ++n) {
    {
      std::lock_guard lock(state->mutex);
      const MonoInstant now = clock.now();
      // n modulo the list size cycles through the canned lines forever.
      state->value.handle_line(kDemoAprsLines[n % kDemoAprsLines.size()], now);
      publish(state->value.snapshot(now));
    }
    if (!clock.wait(stop, pause)) return;
  }
}

}  // namespace harnwick
