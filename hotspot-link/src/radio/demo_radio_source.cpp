/*
 * Simulates a rig by cycling through a fixed list of frequencies and modes and emitting a receive,
 * transmit, receive sequence for each entry. run waits between readings through the injected
 * pause, divides every wait by speed_, and returns as soon as a pause reports a stop. The index
 * given at construction picks both the starting entry and whether the rig shows split.
 */
#include "hotspot-link/radio/demo_radio_source.h"

#include <array>
#include <cmath>
#include <string_view>

#include "hotspot-link/demo_hotspot_source.h"

namespace harnwick {

namespace {

struct DemoEntry {
  std::uint64_t freq_hz;
  std::string_view mode;
};

constexpr std::array<DemoEntry, 4> kEntries{{
    {14074000, "DIG-U"},
    {7074000, "DIG-U"},
    {14195000, "USB"},
    {3573000, "DIG-U"},
}};

constexpr std::uint64_t kVfoBOffsetHz = 6000;

std::chrono::nanoseconds scaled(double ms, double speed) {
  const double ns = ms / speed * 1'000'000.0;
  if (!(ns > 0.0)) return std::chrono::nanoseconds::zero();
  if (ns >= 9.0e18) return std::chrono::nanoseconds::max();
  return std::chrono::nanoseconds(static_cast<std::int64_t>(ns));
}

}  // namespace

DemoRadioSource::DemoRadioSource(double speed, std::uint64_t index, Pause pause)
    : speed_(std::isfinite(speed) && speed > 0.0 ? speed : 1.0), index_(index), pause_(std::move(pause)) {
  // The demo hotspot's pause is the same 20 ms-sliced wait.
  if (!pause_) pause_ = DemoHotspotSource::Clock::real().pause;
}

RigReading DemoRadioSource::reading(std::uint64_t index, std::uint64_t entry, bool transmitting) {
  const DemoEntry& e = kEntries[entry % kEntries.size()];
  // An odd index makes the rig split, so its transmit VFO moves to B only while transmitting.
  // Entries wrap around the list, so entry 5 uses entry 1.
  const bool split = index % 2 == 1;
  RigReading r;
  r.freq_hz = e.freq_hz;
  r.freq_a_hz = e.freq_hz;
  r.freq_b_hz = e.freq_hz + kVfoBOffsetHz;
  r.mode = std::string(e.mode);
  r.rig_status = "On-line";
  r.rig_type = "Demo rig";
  r.rx_vfo = Vfo::A;
  r.tx_vfo = transmitting && split ? Vfo::B : Vfo::A;
  r.keep_alive = false;
  r.transmitting = transmitting ? Tristate::yes : Tristate::no;
  r.split = split ? Tristate::yes : Tristate::no;
  return r;
}

SessionResult DemoRadioSource::run(const StopFlag& stop, const Emit& emit) {
  const auto pause = [&](double ms) {
    const auto d = scaled(ms, speed_);
    // A zero wait skips pause_ and only reports whether the stop flag is still clear.
    if (d <= std::chrono::nanoseconds::zero()) return !stop.load();
    return pause_(stop, d);
  };
  if (stop.load()) return std::nullopt;
  for (std::uint64_t i = index_;; ++i) {
    emit(reading(index_, i, false));
    if (!pause(15000.0)) return std::nullopt;
    emit(reading(index_, i, true));
    if (!pause(13000.0)) return std::nullopt;
    emit(reading(index_, i, false));
    if (!pause(15000.0)) return std::nullopt;
  }
}

}  // namespace harnwick
