// The radio worker family: which radios get a worker (the built-in demo rigs included), which
// source reads each, the reading handler, the publishing of a radio's view, and the worker
// loop's state changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hotspot-link/radio/radio_view.h"
#include "hotspot-link/radio/rig_reading.h"
#include "hotspot-link/radio/rig_state.h"
#include "hotspot-link/runner.h"
#include "platform/wording.h"
#include "settings/records.h"

namespace harnwick {

using RadioRunner = Runner<RigState>;

// A built-in demo radio: read through OmniRig rig `rig`, enabled.
RadioConfig demo_radio_config(std::string id, std::string name, std::uint8_t rig);

// Called once per enabled radio, in entry order, on the starting thread.
using RadioSourceFactory = std::function<std::unique_ptr<RigSource>(const RadioConfig&)>;

// The radio source factory of one start: in demo mode a DemoRadioSource (speed 1.0, index 0, 1,
// ... over the enabled entries) whatever the configured source; otherwise a WsjtxSource on the
// configured UDP port, and for an OmniRig rig an OmniRigSource when `omnirig_unavailable` is
// empty, else a source whose every session fails at once with that text and starts nothing.
// Used only on the thread that starts the family (its counter has no lock).
class MakeRadioSource {
 public:
  explicit MakeRadioSource(bool demo, std::string_view omnirig_unavailable = kOmniRigUnavailable)
      : demo_(demo), omnirig_unavailable_(omnirig_unavailable) {}
  std::unique_ptr<RigSource> operator()(const RadioConfig& config);

 private:
  bool demo_;
  std::string omnirig_unavailable_;
  std::uint64_t counter_ = 0;
};

// Starts the radio family: the stored radios (or, in demo mode with none enabled, "demo-hf" and
// "demo-hf2"), the family timing, MakeRadioSource. All threads run when it returns.
std::unique_ptr<RadioRunner> start_radios(const std::vector<RadioConfig>& radios, bool demo,
                                          RadioUpdateCallback publish);

// Starts one worker per enabled entry (disabled ones are skipped and never reach the factory)
// and the radio ticker, all running when it returns.
std::unique_ptr<RadioRunner> spawn_radio_workers(const std::vector<RadioConfig>& entries, bool demo,
                                                 RadioSourceFactory factory, RadioUpdateCallback publish,
                                                 RunnerTiming timing, WorkerClock clock = WorkerClock::real());

// The running family's views at `now`, one per worker in worker order (radio_views of its states).
std::vector<RadioView> radio_views(const RadioRunner& runner, MonoInstant now);

// Builds the radio's view under its lock and hands it, unlocked, to the callback.
void publish_radio(const RigStateRef& state, const RadioUpdateCallback& publish);

// The `emit` of a radio worker: applies the reading under the lock; publishes when the view
// changed.
void on_rig_reading(const RigStateRef& state, const RadioUpdateCallback& publish, const RigReading& reading);

// One radio worker thread's body (run_worker with the radio's state changes): connecting,
// session, offline with the failure or "The reader stopped.", back-off.
void run_radio_worker(const RigStateRef& state, RigSource& source, const StopFlag& stop,
                      const RadioUpdateCallback& publish, const RunnerTiming& timing,
                      const WorkerClock& clock = WorkerClock::real());

}  // namespace harnwick
