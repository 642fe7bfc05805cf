// The demo radio: a rig that walks through four FT8 and SSB frequencies, receiving and
// transmitting in turn, so the radio tile works without equipment.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "hotspot-link/radio/rig_reading.h"
#include "hotspot-link/source.h"

namespace harnwick {

// One worker thread runs its sessions; it shares nothing with other threads but the stop flag.
class DemoRadioSource : public RigSource {
 public:
  // Waits `duration` unless `stop` is set; false when the stop flag was found set. The real one
  // sleeps in slices of at most 20 ms and tests the flag before every slice and at the end.
  using Pause = std::function<bool(const StopFlag& stop, std::chrono::nanoseconds duration)>;

  // speed divides every pause (the radio family uses 1.0; one that is not a finite number above
  // zero counts as 1.0); index is the demo counter: it picks the first entry and whether the rig
  // works split (odd index) or not.
  DemoRadioSource(double speed, std::uint64_t index, Pause pause = nullptr);

  // From entry index mod 4 on, each entry: receive reading, 15 s; transmit reading, 13 s;
  // receive reading, 15 s (divided by speed). Runs until `stop` is set, then returns success.
  SessionResult run(const StopFlag& stop, const Emit& emit) override;

  // Does nothing: the stop flag alone ends a run within one pause slice.
  Killer killer() override { return Killer(); }

  double speed() const { return speed_; }
  std::uint64_t index() const { return index_; }

  // The reading of entry `entry` (taken mod 4) for a rig started at `index`.
  static RigReading reading(std::uint64_t index, std::uint64_t entry, bool transmitting);

 private:
  double speed_;
  std::uint64_t index_;
  Pause pause_;
};

}  // namespace harnwick
