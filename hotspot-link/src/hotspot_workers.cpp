/*
 * Starts and runs the hotspot workers. start_hotspots takes the configured hotspots, or two demo
 * entries when demo mode is on and none is enabled. spawn_hotspot_workers gives each enabled entry
 * that the factory can serve a shared engine, a line source and a thread running
 * run_hotspot_worker, plus one ticker thread over all the engines. Each line goes to its engine
 * under the engine's mutex and is published only if it changed something, while link-state steps
 * always publish.
 */
#include "hotspot-link/hotspot_workers.h"

#include "hotspot-link/demo_hotspot_source.h"
#include "hotspot-link/ssh_source.h"
#include "settings/settings_file.h"

namespace harnwick {

// Demo entries use "demo" as host and user, have no port and are always enabled.
HotspotConfig demo_hotspot_config(std::string id, std::string name) {
  HotspotConfig c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.host = "demo";
  c.user = "demo";
  c.port = std::nullopt;
  c.enabled = true;
  return c;
}

// In demo mode every call returns a demo source and alternates the mode: the first call (n = 0)
// gives DMR and the second (n = 1) gives YSF, which matches the order of the two demo entries.
std::unique_ptr<LineSource> MakeHotspotSource::operator()(const HotspotConfig& config) {
  if (demo_) {
    const std::uint32_t n = counter_++;
    return std::make_unique<DemoHotspotSource>(/*ysf=*/n % 2 == 1, 1.0);
  }
  return std::make_unique<SshSource>(config, key_path_);
}

std::unique_ptr<HotspotRunner> start_hotspots(const Settings& settings, HotspotUpdateCallback publish) {
  const std::filesystem::path key_path = effective_key_path(settings);
  bool any_enabled = false;
  for (const auto& h : settings.hotspots) any_enabled = any_enabled || h.enabled;
  std::vector<HotspotConfig> entries;
  // With demo on and at least one hotspot enabled, the real entries are kept, but the factory
  // still gives them demo sources, because it is built with settings.demo.
  if (settings.demo && !any_enabled) {
    entries.push_back(demo_hotspot_config("demo-dmr", "Demo DMR hotspot"));
    entries.push_back(demo_hotspot_config("demo-ysf", "Demo YSF hotspot"));
  } else {
    entries = settings.hotspots;
  }
  return spawn_hotspot_workers(entries, settings.demo, MakeHotspotSource(settings.demo, key_path),
                               std::move(publish), kFamilyTiming);
}

void publish_hotspot(const HotspotEngineRef& engine, const HotspotUpdateCallback& publish) {
  // The snapshot is taken under the lock, and publish runs after the lambda returns, so the
  // callback never runs with engine->mutex held.
  HotspotView view = [&] {
    std::lock_guard lock(engine->mutex);
    return engine->value.snapshot(std::chrono::steady_clock::now());
  }();
  publish(std::move(view));
}

void on_hotspot_line(const HotspotEngineRef& engine, const HotspotUpdateCallback& publish, std::string_view line) {
  bool changed;
  {
    std::lock_guard lock(engine->mutex);
    // The engine gets a function that reads steady_clock rather than a fixed instant.
    changed = engine->value.handle_line(line, [] { return std::chrono::steady_clock::now(); });
  }
  if (changed) publish_hotspot(engine, publish);
}

void run_hotspot_worker(const HotspotEngineRef& engine, LineSource& source, const StopFlag& stop,
                        const HotspotUpdateCallback& publish, const RunnerTiming& timing, const WorkerClock& clock) {
  WorkerSteps<std::string> steps;
  // Each link step updates the engine under its lock, then publishes a fresh snapshot after the
  // lock is released.
  steps.mark_connecting = [&] {
    {
      std::lock_guard lock(engine->mutex);
      engine->value.set_link_state(LinkState::Connecting, std::nullopt, false);
    }
    publish_hotspot(engine, publish);
  };
  steps.mark_offline = [&](const std::string& detail, bool auth_failed) {
    {
      std::lock_guard lock(engine->mutex);
      engine->value.set_link_state(LinkState::Offline, detail, auth_failed);
    }
    publish_hotspot(engine, publish);
  };
  steps.emit = [&](const std::string& line) { on_hotspot_line(engine, publish, line); };
  steps.fallback_text = "Connection closed.";
  run_worker(source, stop, steps, timing, clock);
}

std::unique_ptr<HotspotRunner> spawn_hotspot_workers(const std::vector<HotspotConfig>& entries, bool demo,
                                                     HotspotSourceFactory factory, HotspotUpdateCallback publish,
                                                     RunnerTiming timing, WorkerClock clock) {
  auto runner = std::make_unique<HotspotRunner>();
  std::shared_ptr<StopFlag> stop = runner->stop_flag;
  for (const auto& config : entries) {
    // Disabled entries get no engine, so states holds only entries that are enabled and have a
    // source.
    if (!config.enabled) continue;
    HotspotEngineRef engine = make_shared_state<HotspotEngine>(config, demo);
    std::shared_ptr<LineSource> source = factory(config);
    if (!source) continue;  // a factory that has no source for this entry: no worker
    runner->killers.push_back(source->killer());
    runner->states.push_back(engine);
    // A thread that cannot be made leaves its hotspot showing "connecting"; the family still
    // starts and stops as a whole.
    runner->threads.push_back(start_guarded_thread([engine, source, stop, publish, timing, clock] {
      run_hotspot_worker(engine, *source, *stop, publish, timing, clock);
    }));
  }
  // The ticker gets a copy of the finished states list, so it covers every engine made above; it
  // starts even when that list is empty.
  runner->threads.push_back(start_guarded_thread([engines = runner->states, stop, timing, publish, clock] {
    hotspot_ticker(engines, *stop, timing.tick_period, publish, clock);
  }));
  return runner;
}

}  // namespace harnwick
