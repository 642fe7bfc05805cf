// The demo MeshCore feed: in demo mode it takes the client's place and fills the same state with
// a built-in radio (own node, battery, seven contacts) and a message every 20 s, through the
// state's own apply().
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "hotspot-link/meshcore/mesh_state.h"
#include "hotspot-link/meshcore/meshcore_view.h"
#include "hotspot-link/source.h"

namespace harnwick {

// Where the demo feed reads the time and how it waits; tests replace both.
struct DemoMeshcoreClock {
  // The PC clock in whole Unix seconds (0 before 1970).
  std::function<std::uint64_t()> now_unix_s;
  // Waits `duration` unless `stop` is set; false when the stop was found.
  std::function<bool(const StopFlag& stop, std::chrono::nanoseconds duration)> wait;

  // unix_now and sleep_unless_stopped.
  static DemoMeshcoreClock real();
};

// The demo contact `name`'s key prefix: its first six bytes, zeros after a shorter name.
KeyPrefix demo_key_prefix(std::string_view name);

// The demo thread's body: fills the state (online, own node, battery, contacts) without
// publishing, then for message n = 0, 1, 2 ... applies the message and publishes, and waits
// 20 s / speed; ends when the wait reports the stop. A speed that is not a finite number above
// zero counts as 1.0.
void run_demo_meshcore(const SharedMeshState& state, const MeshcoreUpdateCallback& publish, const StopFlag& stop,
                       const DemoMeshcoreClock& clock = DemoMeshcoreClock::real(), double speed = 1.0);

}  // namespace harnwick
