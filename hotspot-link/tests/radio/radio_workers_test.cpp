/*
 * Tests the radio workers. run_radio_worker drives a source session by session against a shared
 * RigState, publishes views through a callback and backs off between sessions through an injected
 * clock. MakeRadioSource picks the reader for each configuration, or hands out demo rigs in demo
 * mode. start_radios builds one worker per enabled radio plus a ticker thread. The tests cover
 * demo substitution, disabled entries, OmniRig radios on this platform, and a UDP port that is
 * freed on stop so a restart can bind it again.
 */
#include "hotspot-link/radio/radio_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <vector>

#include "hotspot-link/radio/demo_radio_source.h"
#include "hotspot-link/radio/omnirig_source.h"
#include "hotspot-link/radio/wsjtx_source.h"
#include "loopback_udp.h"
#include "scoped_env.h"
#include "test_files.h"
#include "view_log.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;

// Builds a radio configuration whose display name is "Radio " followed by the id.
RadioConfig radio(std::string id, RadioSourceConfig source, bool enabled = true) {
  RadioConfig c;
  c.id = id;
  c.name = "Radio " + id;
  c.source = source;
  c.enabled = enabled;
  return c;
}

// A source whose sessions hand out the same readings and end the same way; the third session
// stops the family.
class ScriptedRigSource : public RigSource {
 public:
  ScriptedRigSource(std::vector<RigReading> readings, SessionResult end, StopFlag& family_stop)
      : readings_(std::move(readings)), end_(std::move(end)), family_stop_(family_stop) {}

  // A stop set before the session returns at once. The third session sets the shared stop itself,
  // so the worker loop ends after publishing that session's connecting view.
  SessionResult run(const StopFlag& stop, const Emit& emit) override {
    if (stop.load()) return std::nullopt;
    if (++sessions > 2) {
      family_stop_.store(true);
      return std::nullopt;
    }
    for (const auto& r : readings_) emit(r);
    return end_;
  }
  // An empty killer is enough because run never blocks.
  Killer killer() override { return Killer(); }

  int sessions = 0;

 private:
  std::vector<RigReading> readings_;
  SessionResult end_;
  StopFlag& family_stop_;
};

// Waits recorded, never slept.
WorkerClock instant_clock(std::vector<std::chrono::nanoseconds>& waits) {
  // Records each wait without sleeping. It returns false once stop is set, which ends the worker.
  return WorkerClock{[] { return std::chrono::steady_clock::now(); },
                     [&waits](const StopFlag& stop, std::chrono::nanoseconds d) {
                       waits.push_back(d);
                       return !stop.load();
                     }};
}

TEST(RadioWorker, SessionStartAndEndResetTheStateAndPublish) {
  StopFlag stop{false};
  RigReading r;
  r.freq_hz = 7074000;
  r.mode = "FT8";
  ScriptedRigSource source({r, r}, SourceError{"OmniRig stopped answering.", FailureKind::dropped}, stop);
  auto state = make_shared_state<RigState>("x", "X", "OmniRig rig 1", false);
  std::vector<RadioView> views;
  RadioUpdateCallback cb([&](RadioView v) { views.push_back(std::move(v)); });
  std::vector<std::chrono::nanoseconds> waits;
  run_radio_worker(state, source, stop, cb, RunnerTiming{}, instant_clock(waits));

  // Per session: connecting, online with the reading (the repeat publishes nothing), offline;
  // the third session is stopped and publishes only its connecting.
  ASSERT_EQ(views.size(), 7u);
  EXPECT_EQ(views[0].link, LinkState::Connecting);
  EXPECT_EQ(views[1].link, LinkState::Online);
  EXPECT_EQ(views[1].freq_hz, 7074000u);
  EXPECT_EQ(views[2].link, LinkState::Offline);
  EXPECT_EQ(views[2].link_detail, "OmniRig stopped answering.");
  EXPECT_FALSE(views[2].freq_hz);  // an offline radio shows no values
  EXPECT_FALSE(views[2].mode);
  EXPECT_EQ(views[3].link, LinkState::Connecting);
  EXPECT_FALSE(views[3].link_detail);
  EXPECT_EQ(views[4].freq_hz, 7074000u);  // published again: the link moved to online
  EXPECT_EQ(views[5].link, LinkState::Offline);
  // Back-off doubles from 2 s. No wait follows the third session because it returned with stop
  // already set.
  EXPECT_EQ(waits, (std::vector<std::chrono::nanoseconds>{2s, 4s}));
}

TEST(RadioWorker, ASessionThatEndsWithoutErrorShowsTheFallbackText) {
  StopFlag stop{false};
  // Every session emits nothing and ends without an error.
  ScriptedRigSource source({}, std::nullopt, stop);
  auto state = make_shared_state<RigState>("x", "X", "UDP port 2237", false);
  std::vector<RadioView> views;
  std::vector<std::chrono::nanoseconds> waits;
  run_radio_worker(state, source, stop, RadioUpdateCallback([&](RadioView v) { views.push_back(v); }), RunnerTiming{},
                   instant_clock(waits));
  ASSERT_GE(views.size(), 2u);
  EXPECT_EQ(views[1].link, LinkState::Offline);
  // The link goes straight from connecting to offline, and the worker supplies this text because
  // the source gave none.
  EXPECT_EQ(views[1].link_detail, "The reader stopped.");
}

TEST(RadioFamily, FactoryPicksTheSourceByConfiguration) {
  // Where OmniRig can be read (no reason given why not), an OmniRig rig gets the PowerShell reader.
  MakeRadioSource real(false, "");
  auto udp = real(radio("a", RadioSourceConfig::udp(2237)));
  ASSERT_TRUE(dynamic_cast<WsjtxSource*>(udp.get()));
  EXPECT_EQ(dynamic_cast<WsjtxSource*>(udp.get())->port(), 2237);
  auto omni = real(radio("b", RadioSourceConfig::omnirig(2)));
  ASSERT_TRUE(dynamic_cast<OmniRigSource*>(omni.get()));
  // The last argument is the encoded script, which differs per rig number, so it shows which rig
  // the source addresses.
  EXPECT_NE(dynamic_cast<OmniRigSource*>(omni.get())->args().back(), OmniRigSource(1).args().back());
  EXPECT_EQ(dynamic_cast<OmniRigSource*>(omni.get())->args().back(), OmniRigSource(2).args().back());

  MakeRadioSource demo(true);
  // Each call in demo mode hands out the next index, 0, 1, 2, whatever the configuration says,
  // always at speed 1.0.
  for (std::uint64_t i = 0; i < 3; ++i) {
    auto s = demo(radio("c", RadioSourceConfig::udp(2237)));
    auto* d = dynamic_cast<DemoRadioSource*>(s.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->index(), i);
    EXPECT_EQ(d->speed(), 1.0);
  }
}

TEST(RadioWorker, AnOmniRigRadioHereFailsEachSessionAtOnceAndBacksOff) {
  // With the one-argument form, on the platform these tests run on, an OmniRig radio does not get
  // the PowerShell reader.
  MakeRadioSource here(false);
  auto source = here(radio("rig", RadioSourceConfig::omnirig(2)));
  ASSERT_TRUE(source);
  EXPECT_FALSE(dynamic_cast<OmniRigSource*>(source.get()));

  // The worker runs it as any other reader: six sessions, then the stop comes during a wait.
  StopFlag stop{false};
  auto state = make_shared_state<RigState>("rig", "Rig", "OmniRig rig 2", false);
  std::vector<RadioView> views;
  std::vector<std::chrono::nanoseconds> waits;
  // Lets five waits pass and refuses the sixth, which ends the worker after six sessions.
  WorkerClock clock{[] { return std::chrono::steady_clock::now(); },
                    [&waits](const StopFlag&, std::chrono::nanoseconds d) {
                      waits.push_back(d);
                      return waits.size() < 6;
                    }};
  run_radio_worker(state, *source, stop, RadioUpdateCallback([&](RadioView v) { views.push_back(std::move(v)); }),
                   RunnerTiming{}, clock);
  // The wait doubles from 2 s and is capped at 30 s.
  EXPECT_EQ(waits, (std::vector<std::chrono::nanoseconds>{2s, 4s, 8s, 16s, 30s, 30s}));
  // Each of the six sessions publishes connecting and then offline, with no reading in between.
  ASSERT_EQ(views.size(), 12u);
  for (std::size_t i = 0; i < views.size(); i += 2) {
    EXPECT_EQ(views[i].link, LinkState::Connecting) << i;
    EXPECT_EQ(views[i + 1].link, LinkState::Offline) << i;
    EXPECT_EQ(views[i + 1].link_detail.value_or("(none)"), "OmniRig readings need Windows.") << i;
  }

  // Once stopped, a session fails no more.
  stop.store(true);
  EXPECT_EQ(source->run(stop, [](const RigReading&) {}), std::nullopt);
}

using Collected = ViewLog<RadioView>;

TEST(RadioFamily, DemoModeWithoutEnabledRadiosRunsTheTwoDemoRigs) {
  Collected c;
  // The only radio is disabled, so demo mode runs the two built-in demo rigs instead.
  auto runner = start_radios({radio("off", RadioSourceConfig::udp(2237), false)}, true, c.callback());
  ASSERT_EQ(runner->states.size(), 2u);
  EXPECT_EQ(runner->threads.size(), 3u);  // two workers and the ticker
  // Waits until both workers have published a reading.
  ASSERT_TRUE(wait_until([&] {
    const auto v = radio_views(runner->states, std::chrono::steady_clock::now());
    return v[0].freq_hz && v[1].freq_hz;
  }));
  const auto views = radio_views(runner->states, std::chrono::steady_clock::now());
  EXPECT_EQ(views[0].id, "demo-hf");
  EXPECT_EQ(views[0].name, "Demo HF rig");
  // Demo rigs are labelled as OmniRig rigs 1 and 2.
  EXPECT_EQ(views[0].source, "OmniRig rig 1");
  EXPECT_EQ(views[0].freq_hz, 14074000u);
  EXPECT_FALSE(views[0].split);
  EXPECT_EQ(views[1].id, "demo-hf2");
  EXPECT_EQ(views[1].source, "OmniRig rig 2");
  EXPECT_EQ(views[1].freq_hz, 7074000u);
  EXPECT_TRUE(views[1].split);
  EXPECT_TRUE(views[0].demo && views[1].demo);
  runner->stop();
  runner->stop();  // twice is harmless
}

TEST(RadioFamily, DisabledEntriesGetNoWorkerAndDoNotAdvanceTheDemoCounter) {
  Collected c;
  // "b" is disabled, so "a" and "c" get demo indices 0 and 1.
  auto runner = start_radios({radio("a", RadioSourceConfig::udp(2237)), radio("b", RadioSourceConfig::omnirig(1), false),
                              radio("c", RadioSourceConfig::omnirig(2))},
                             true, c.callback());
  ASSERT_EQ(runner->states.size(), 2u);
  ASSERT_TRUE(wait_until([&] {
    const auto v = radio_views(runner->states, std::chrono::steady_clock::now());
    return v[0].freq_hz && v[1].freq_hz;
  }));
  // radio_views accepts the runner itself as well as its states.
  const auto views = radio_views(*runner, std::chrono::steady_clock::now());
  EXPECT_EQ(views[0].id, "a");
  EXPECT_EQ(views[0].source, "UDP port 2237");  // the label follows the configuration
  EXPECT_EQ(views[0].freq_hz, 14074000u);       // demo index 0
  EXPECT_EQ(views[1].id, "c");
  EXPECT_EQ(views[1].freq_hz, 7074000u);  // demo index 1
}

TEST(RadioFamily, NoRadiosOutsideDemoLeavesOnlyTheTicker) {
  Collected c;
  // Demo mode is off and every radio is disabled, so no states are made.
  auto runner = start_radios({radio("x", RadioSourceConfig::udp(2237), false)}, false, c.callback());
  EXPECT_TRUE(runner->states.empty());
  EXPECT_EQ(runner->threads.size(), 1u);
  EXPECT_TRUE(radio_views(*runner, std::chrono::steady_clock::now()).empty());
}

TEST(RadioFamily, AnOmniRigRadioIsOfflineWithoutStartingPowerShell) {
  // A PowerShell stand-in first on PATH that notes each start and prints one reading.
  TempDir dir("omnirig-path");
  const auto record = dir.path() / "started.txt";
  // Each start of this script appends a line to the record file. The file's absence later shows it
  // never ran.
  write_script(dir.path() / "powershell.exe",
               "#!/bin/sh\necho started >> '" + record.string() +
                   "'\necho 'OR|14074000|33554432|4|On-line|2097152|IC-7300'\n");
  // Puts the script first on PATH until the end of the test.
  ScopedEnv path("PATH", (dir.path().string() + ":/usr/bin:/bin").c_str());

  Collected c;
  auto runner = start_radios({radio("rig", RadioSourceConfig::omnirig(1))}, false, c.callback());
  ASSERT_EQ(runner->states.size(), 1u);
  // The view is read before the stop so that a failed wait can print its link and detail.
  const bool offline = wait_until([&] {
    return radio_views(*runner, std::chrono::steady_clock::now())[0].link == LinkState::Offline;
  });
  const auto view = radio_views(*runner, std::chrono::steady_clock::now())[0];
  runner->stop();
  ASSERT_TRUE(offline) << "link " << int(view.link) << ": " << view.link_detail.value_or("");
  EXPECT_EQ(view.link_detail.value_or("(none)"), "OmniRig readings need Windows.");
  EXPECT_EQ(view.source, "OmniRig rig 1");
  EXPECT_FALSE(view.freq_hz);
  EXPECT_FALSE(c.any([](const RadioView& v) { return v.link == LinkState::Online; }));
  EXPECT_FALSE(std::filesystem::exists(record)) << "PowerShell was started";
}

TEST(RadioFamily, RestartFreesTheUdpPortAndStartsOver) {
  // A port of 0 means none could be found.
  const std::uint16_t port = free_udp_port();
  ASSERT_NE(port, 0);
  const std::vector<RadioConfig> radios = {radio("w", RadioSourceConfig::udp(port))};
  for (int round = 0; round < 2; ++round) {
    Collected c;
    auto runner = start_radios(radios, false, c.callback());
    // A second start while the first still runs would fail to bind; after a stop it binds.
    ASSERT_TRUE(wait_until([&] {
      return radio_views(runner->states, std::chrono::steady_clock::now())[0].link == LinkState::Online;
    })) << "round " << round;
    runner->stop();
    // The first view each round publishes is connecting, so the second round really starts over.
    EXPECT_EQ(c.views().front().link, LinkState::Connecting);
  }
}

}  // namespace
}  // namespace harnwick
