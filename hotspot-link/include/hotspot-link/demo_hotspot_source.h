// The demo hotspot: produces the very lines the Pi-side agent prints (agent lines, a replayed log
// of four earlier calls, "#LIVE", then MMDVMHost lines for calls that start and end in real
// time), so the engine, the tracker, the view and the page work as for a real Pi.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "hotspot-link/source.h"

namespace harnwick {

// The DMR master host named by the demo hotspot's agent lines (its `dmrAddress`).
inline constexpr const char* kDemoDmrMaster = "2341.master.brandmeister.network";

class DemoHotspotSource : public LineSource {
 public:
  // What the source reads the time from and how it pauses; tests replace both.
  struct Clock {
    // The PC clock in Unix milliseconds (0 when it reads before 1970).
    std::function<std::int64_t()> now_unix_ms;
    // Waits `duration` unless `stop` is set; returns false when the stop flag was found set.
    // Called only with durations above zero.
    std::function<bool(const StopFlag& stop, std::chrono::nanoseconds duration)> pause;

    // The system clock, and a wait in slices of at most 20 ms that tests the flag before every
    // slice and once more at the end.
    static Clock real();
  };

  // ysf: the YSF flavour (else DMR). speed divides every pause (the hotspot family uses 1.0);
  // a speed that is not a finite number above zero counts as 1.0.
  explicit DemoHotspotSource(bool ysf, double speed = 1.0, Clock clock = Clock::real());

  // Runs until `stop` is set, then returns success; never fails.
  SessionResult run(const StopFlag& stop, const Emit& emit) override;

  // Does nothing: the stop flag alone ends a run within one pause slice.
  Killer killer() override;

  bool ysf() const { return ysf_; }
  double speed() const { return speed_; }

 private:
  bool ysf_;
  double speed_;
  Clock clock_;
};

// The log line that starts / ends the call of demo row `row` (taken modulo 6 for DMR, modulo 4
// for YSF), stamped with the UTC date and time of `unix_ms`.
std::string demo_call_start_line(bool ysf, std::uint64_t row, std::int64_t unix_ms);
std::string demo_call_end_line(bool ysf, std::uint64_t row, std::int64_t unix_ms);

}  // namespace harnwick
