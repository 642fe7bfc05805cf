// The worst-case state snapshot written as JSON, and a get_state round trip through the fake
// shell. Eight hotspots with full heard lists (50 calls with talkgroup names), live calls and
// health; eight radios; 60 decodes; 30 MeshCore nodes and 40 messages; 40 APRS entries.
#include <benchmark/benchmark.h>

#include "app/commands.h"
#include "app/core.h"
#include "app/state_view.h"
#include "common/json_writer.h"
#include "core_harness.h"
#include "hotspot-link/engine.h"
#include "sample_views.h"

namespace harnwick {
namespace {

// Every optional field is filled and the target name holds quotes, so the writer's escaping is
// part of the cost; raw_callsign differs per seq.
HeardCall heard_call(std::uint64_t seq) {
  HeardCall c;
  c.seq = seq;
  c.time = "10:42:17";
  c.callsign = "M0ABC";
  c.raw_callsign = "M0ABC-" + std::to_string(seq);
  c.target = "TG 2350";
  c.mode = "DMR";
  c.origin = "network";
  c.slot = 2;
  c.duration_s = 12.375f;
  c.loss_pct = 3;
  c.ber_pct = 0.4f;
  c.rssi_dbm = std::array<std::int32_t, 3>{-47, -51, -49};
  c.target_name = "UK Wide \"Calling\" channel";
  return c;
}

HotspotView full_hotspot(int n) {
  HotspotView v;
  v.id = "hotspot-" + std::to_string(n);
  v.name = "Shack Pi " + std::to_string(n);
  v.host = "192.168.1." + std::to_string(50 + n);
  v.link = LinkState::Online;
  v.state = HotspotState::OnAir;
  v.mode = "DMR";
  v.pi_time = "10:42:30";
  for (int s = 1; s <= 2; ++s) {
    LiveCall live;
    live.callsign = "GM4QXZ";
    live.raw_callsign = "GM4QXZ";
    live.target = "TG 91";
    live.mode = "DMR";
    live.origin = "network";
    live.slot = static_cast<std::uint8_t>(s);
    live.since = "10:42:20";
    live.elapsed_ms = 10250;
    live.target_name = "Worldwide";
    v.live.push_back(live);
  }
  // The seqs count down from 1000 to 951, newest first.
  for (std::uint64_t i = 0; i < 50; ++i) v.heard.push_back(heard_call(1000 - i));
  v.unrecognised = 12;
  v.last_unrecognised = {"a", "b", "c", "d", "e"};
  v.network = "BrandMeister";
  v.network_detail = "BM_2341_United_Kingdom";
  v.dmr_address = "44.131.4.1";
  v.health = PiHealth{47.2f, 0.15f, 123456, 37, 12};
  v.rx_hz = 430800000;
  v.tx_hz = 438000000;
  return v;
}

StateView worst_case() {
  StateView s;
  s.version = "0.0.24";
  s.key_path = "/home/op/.ssh/zav_harnwick";
  s.settings_path = "/home/op/.config/com.zav.harnwick/settings.json";
  for (int i = 0; i < 8; ++i) {
    s.hotspots.push_back(full_hotspot(i));
    // Each config repeats its view's id, name and host.
    s.configs.push_back(HotspotConfig{s.hotspots.back().id, s.hotspots.back().name, s.hotspots.back().host, "pi-star", 22, true});
    s.radio_configs.push_back(RadioConfig{"radio-" + std::to_string(i), "Radio", RadioSourceConfig::udp(2237), true});
    s.radios.push_back(sample_radio_view("radio-" + std::to_string(i)));
  }
  s.udp = sample_udp_view(60);
  s.meshcore = sample_meshcore_view(30, 40);
  s.ftm400 = sample_ftm400_view(40);
  s.callsign = "GM4QXZ";
  return s;
}

// Times only the JSON writing; the view is built once, outside the loop.
void BM_WorstCaseStateViewJson(benchmark::State& state) {
  const StateView s = worst_case();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = state_view_json(s);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  // The counter holds the size of the last output, which is the same on every pass.
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WorstCaseStateViewJson)->Unit(benchmark::kMicrosecond);

// Times a get_state call through the harness and dispatcher, covering the Core's snapshot as well
// as the writing.
void BM_GetStateRoundTrip(benchmark::State& state) {
  auto log = std::make_shared<FamilyLog>();
  CoreDeps deps = recording_deps(log);
  deps.start_hotspots = [](const Settings& copy, HotspotUpdateCallback) {
    auto runner = std::make_unique<HotspotRunner>();
    int n = 0;
    for (const HotspotConfig& h : copy.hotspots) {
      auto engine = make_shared_state<HotspotEngine>(h, false);
      engine->value.link = LinkState::Online;
      for (const HeardCall& c : full_hotspot(n++).heard) engine->value.heard.push_back(c);
      runner->states.push_back(engine);
    }
    return runner;
  };
  std::string settings = R"({"hotspots":[)";
  for (int i = 0; i < 8; ++i) {
    if (i) settings += ',';
    settings += R"({"id":"h)" + std::to_string(i) + R"(","name":"Pi","host":"192.168.1.5)" + std::to_string(i) + R"("})";
  }
  settings += "]}";
  // The harness writes this text as the settings file and creates the Core with these deps before
  // timing starts.
  CoreHarness h(settings, deps);
  for (auto _ : state) {
    FakeAnswer a = h.call("get_state");
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_GetStateRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace harnwick
