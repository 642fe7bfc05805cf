// The state of one watched radio: the last reading, the link and its staleness; the views built
// from it, and the once-a-second radio ticker that marks silent radios stale.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hotspot-link/radio/radio_view.h"
#include "hotspot-link/radio/rig_reading.h"
#include "hotspot-link/runner.h"
#include "hotspot-link/shared_state.h"
#include "settings/link_state.h"
#include "settings/records.h"

namespace harnwick {

// One radio. Not thread-safe by itself: it is shared as a RigStateRef and used under its lock.
struct RigState {
  // An online radio silent for longer than this is stale (exactly this long is not).
  static constexpr std::chrono::seconds kStaleAfter{15};

  RigState(std::string id, std::string name, std::string source_label, bool demo)
      : id(std::move(id)), name(std::move(name)), source_label(std::move(source_label)), demo(demo) {}

  RigReading reading;  // the last data reading stored
  std::string id;
  std::string name;
  std::string source_label;
  LinkState link = LinkState::Connecting;
  std::optional<std::string> link_detail;
  std::optional<MonoInstant> last_reading;  // the last reading of any kind
  bool demo = false;
  bool stale = false;  // what the ticker last saw

  // Folds a reading in at `now`: online, detail cleared, stale cleared. Returns whether the
  // page's view changed: a new value, or any reading while connecting, offline or stale.
  bool apply_reading(const RigReading& r, MonoInstant now);

  // The state change at the start (connecting, no detail) or end (offline, the failure) of a
  // session: the stored reading, the last-reading instant and the stale flag start over.
  void reset_link(LinkState link_state, std::optional<std::string> detail);

  // Online, a reading known, and more than 15 s from it to `t`.
  bool stale_at(MonoInstant t) const;

  // The view at `t` (band, the VFO A fallback and staleness computed).
  RadioView snapshot(MonoInstant t) const;
};

using RigStateRef = SharedState<RigState>;

// The label shown as a radio's source: "OmniRig rig {n}" or "UDP port {port}".
std::string radio_source_label(const RadioSourceConfig& source);

// One view per radio, in the given order, each made under that radio's lock at `now`.
std::vector<RadioView> radio_views(const std::vector<RigStateRef>& states, MonoInstant now);

// One pass of the ticker: for each radio, under its lock, stores whether it is stale at an
// instant read from `now`; each radio whose stale flag changed is published once, after its lock
// is released. Returns the number published.
std::size_t radio_tick(const std::vector<RigStateRef>& states, const RadioUpdateCallback& publish,
                       const std::function<MonoInstant()>& now);

// The body of the radio family's ticker thread: every `period` (the first one period after the
// start, waited with `clock.wait`) a radio_tick with `clock.now`, until the wait reports `stop`.
void radio_ticker(std::vector<RigStateRef> states, const StopFlag& stop, std::chrono::nanoseconds period,
                  RadioUpdateCallback publish, const WorkerClock& clock = WorkerClock::real());

}  // namespace harnwick
