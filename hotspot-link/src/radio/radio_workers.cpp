/*
 * Builds and runs one worker thread per enabled radio, plus one ticker thread shared by all their
 * states. MakeRadioSource picks the reader for each config, and run_radio_worker routes its events
 * into the shared RigState. Each change is published as a RadioView snapshot taken under the
 * state's mutex and handed to the callback after the lock is released. The returned RadioRunner
 * holds the stop flag, each source's Killer, the states and the threads.
 */
#include "hotspot-link/radio/radio_workers.h"

#include "hotspot-link/hotspot_workers.h"
#include "hotspot-link/radio/demo_radio_source.h"
#include "hotspot-link/radio/omnirig_source.h"
#include "hotspot-link/radio/wsjtx_source.h"

namespace harnwick {

// Demo radios are configured as enabled OmniRig rigs, but in demo mode MakeRadioSource gives them
// a DemoRadioSource instead.
RadioConfig demo_radio_config(std::string id, std::string name, std::uint8_t rig) {
  RadioConfig c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.source = RadioSourceConfig::omnirig(rig);
  c.enabled = true;
  return c;
}

namespace {

// A reader this system does not have: every session ends at once with the same failure, so the
// worker shows the radio offline with it and waits out its back-off like after any failure.
class UnavailableRigSource : public RigSource {
 public:
  explicit UnavailableRigSource(std::string reason) : reason_(std::move(reason)) {}

  SessionResult run(const StopFlag& stop, const Emit& /*emit*/) override {
    if (stop.load()) return std::nullopt;
    return SourceError{reason_, FailureKind::other};
  }
  // Nothing is spawned, so an empty Killer is enough.
  Killer killer() override { return Killer(); }

 private:
  std::string reason_;
};

}  // namespace

// Demo mode ignores the config and gives each call the next counter value, so successive demo
// radios alternate between plain and split. A UDP config gets a WSJT-X listener. Any other config
// is taken to be OmniRig, and a non-empty omnirig_unavailable_ reason replaces that reader with
// one that always fails.
std::unique_ptr<RigSource> MakeRadioSource::operator()(const RadioConfig& config) {
  if (demo_) return std::make_unique<DemoRadioSource>(1.0, counter_++);
  if (const auto* udp = std::get_if<RadioSourceConfig::Udp>(&config.source.value)) {
    return std::make_unique<WsjtxSource>(udp->port);
  }
  if (!omnirig_unavailable_.empty()) return std::make_unique<UnavailableRigSource>(omnirig_unavailable_);
  return std::make_unique<OmniRigSource>(std::get<RadioSourceConfig::Omnirig>(config.source.value).rig);
}

std::unique_ptr<RadioRunner> start_radios(const std::vector<RadioConfig>& radios, bool demo,
                                          RadioUpdateCallback publish) {
  bool any_enabled = false;
  for (const auto& r : radios) any_enabled = any_enabled || r.enabled;
  std::vector<RadioConfig> entries;
  // The two demo radios are used only when demo is on and no configured radio is enabled.
  // Otherwise the list is passed through unchanged, and spawn_radio_workers skips the disabled
  // entries.
  if (demo && !any_enabled) {
    entries.push_back(demo_radio_config("demo-hf", "Demo HF rig", 1));
    entries.push_back(demo_radio_config("demo-hf2", "Demo second rig", 2));
  } else {
    entries = radios;
  }
  return spawn_radio_workers(entries, demo, MakeRadioSource(demo), std::move(publish), kFamilyTiming);
}

std::vector<RadioView> radio_views(const RadioRunner& runner, MonoInstant now) {
  return radio_views(runner.states, now);
}

void publish_radio(const RigStateRef& state, const RadioUpdateCallback& publish) {
  // The snapshot is taken under the lock and published after the lock is released, so the callback
  // never runs while the mutex is held.
  RadioView view = [&] {
    std::lock_guard lock(state->mutex);
    return state->value.snapshot(std::chrono::steady_clock::now());
  }();
  publish(std::move(view));
}

void on_rig_reading(const RigStateRef& state, const RadioUpdateCallback& publish, const RigReading& reading) {
  bool changed;
  {
    std::lock_guard lock(state->mutex);
    changed = state->value.apply_reading(reading, std::chrono::steady_clock::now());
  }
  // Publishing only when apply_reading reports a change means repeated identical readings produce
  // no updates.
  if (changed) publish_radio(state, publish);
}

void run_radio_worker(const RigStateRef& state, RigSource& source, const StopFlag& stop,
                      const RadioUpdateCallback& publish, const RunnerTiming& timing, const WorkerClock& clock) {
  WorkerSteps<RigReading> steps;
  steps.mark_connecting = [&] {
    {
      std::lock_guard lock(state->mutex);
      state->value.reset_link(LinkState::Connecting, std::nullopt);
    }
    publish_radio(state, publish);
  };
  steps.mark_offline = [&](const std::string& detail, bool /*auth_failed: radios keep no such flag*/) {
    {
      std::lock_guard lock(state->mutex);
      state->value.reset_link(LinkState::Offline, detail);
    }
    publish_radio(state, publish);
  };
  steps.emit = [&](const RigReading& reading) { on_rig_reading(state, publish, reading); };
  steps.fallback_text = "The reader stopped.";
  run_worker(source, stop, steps, timing, clock);
}

std::unique_ptr<RadioRunner> spawn_radio_workers(const std::vector<RadioConfig>& entries, bool demo,
                                                 RadioSourceFactory factory, RadioUpdateCallback publish,
                                                 RunnerTiming timing, WorkerClock clock) {
  auto runner = std::make_unique<RadioRunner>();
  std::shared_ptr<StopFlag> stop = runner->stop_flag;
  for (const auto& config : entries) {
    if (!config.enabled) continue;
    RigStateRef state = make_shared_state<RigState>(config.id, config.name, radio_source_label(config.source), demo);
    std::shared_ptr<RigSource> source = factory(config);
    if (!source) continue;  // a factory that has no source for this entry: no worker
    runner->killers.push_back(source->killer());
    // A state is recorded only for entries that got a source, so radio_views and the ticker never
    // see entries that have no worker.
    runner->states.push_back(state);
    // A thread that cannot be made leaves its radio showing "connecting"; the family still
    // starts and stops as a whole.
    runner->threads.push_back(start_guarded_thread([state, source, stop, publish, timing, clock] {
      run_radio_worker(state, *source, *stop, publish, timing, clock);
    }));
  }
  // The ticker gets its own copy of the state list, taken after every worker was added, and checks
  // each radio for staleness once per timing.tick_period.
  runner->threads.push_back(start_guarded_thread([states = runner->states, stop, timing, publish, clock] {
    radio_ticker(states, *stop, timing.tick_period, publish, clock);
  }));
  return runner;
}

}  // namespace harnwick
