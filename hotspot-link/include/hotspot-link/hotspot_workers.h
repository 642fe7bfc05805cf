// The hotspot worker family: which hotspots get a worker (the built-in demo entries included),
// which source reads each, the line handler, the publishing of a hotspot's view, and the worker
// loop's state changes.
//
// The radio family (start_radios, make_radio_source, on_rig_reading, publish_radio) uses the same
// Runner, run_worker and RunnerTiming with RigState and Source<RigReading>; it is built with the
// radio readers and is not part of this file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hotspot-link/engine.h"
#include "hotspot-link/hotspot_view.h"
#include "hotspot-link/runner.h"
#include "hotspot-link/source.h"
#include "settings/records.h"

namespace harnwick {

using HotspotRunner = Runner<HotspotEngine>;

// The timing both families run with: 2 s, 30 s, 30 s and 1 s.
inline constexpr RunnerTiming kFamilyTiming{};

// A built-in demo hotspot: host and user "demo", no port, enabled.
HotspotConfig demo_hotspot_config(std::string id, std::string name);

// Called once per enabled hotspot, in entry order, on the starting thread.
using HotspotSourceFactory = std::function<std::unique_ptr<LineSource>(const HotspotConfig&)>;

// The hotspot source factory of one start: demo sources alternating DMR, YSF, DMR ... over the
// enabled entries when `demo` is on, else an SshSource with the key path.
class MakeHotspotSource {
 public:
  MakeHotspotSource(bool demo, std::filesystem::path key_path) : demo_(demo), key_path_(std::move(key_path)) {}
  std::unique_ptr<LineSource> operator()(const HotspotConfig& config);

 private:
  bool demo_;
  std::uint32_t counter_ = 0;
  std::filesystem::path key_path_;
};

// Starts the hotspot family from a copy of the settings: the effective key path, the stored
// hotspots (or, in demo mode with none enabled, "demo-dmr" and "demo-ysf"), kFamilyTiming.
std::unique_ptr<HotspotRunner> start_hotspots(const Settings& settings, HotspotUpdateCallback publish);

// Starts one worker per enabled entry (disabled ones are skipped and never reach the factory)
// and the ticker, all running when it returns.
std::unique_ptr<HotspotRunner> spawn_hotspot_workers(const std::vector<HotspotConfig>& entries, bool demo,
                                                     HotspotSourceFactory factory, HotspotUpdateCallback publish,
                                                     RunnerTiming timing, WorkerClock clock = WorkerClock::real());

// Builds the hotspot's view under its lock and hands it, unlocked, to the callback.
void publish_hotspot(const HotspotEngineRef& engine, const HotspotUpdateCallback& publish);

// The `emit` of a hotspot worker: applies the line (valid UTF-8, as a LineSource hands it over)
// under the lock; publishes when the engine asks.
void on_hotspot_line(const HotspotEngineRef& engine, const HotspotUpdateCallback& publish, std::string_view line);

// One hotspot worker thread's body (run_worker with the hotspot's state changes): connecting,
// session, offline with the failure (authFailed for kind auth) or "Connection closed.", back-off.
void run_hotspot_worker(const HotspotEngineRef& engine, LineSource& source, const StopFlag& stop,
                        const HotspotUpdateCallback& publish, const RunnerTiming& timing,
                        const WorkerClock& clock = WorkerClock::real());

}  // namespace harnwick
