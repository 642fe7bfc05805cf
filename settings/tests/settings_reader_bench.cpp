// Reading a settings.json of 1000 hotspots (and a few radios), as the program does at start.
#include <benchmark/benchmark.h>

#include <string>

#include "common/json_value.h"
#include "settings/records.h"
#include "settings/settings_reader.h"
#include "settings/settings_writer.h"

namespace harnwick {
namespace {

// Builds the input by writing a Settings with 1000 hotspots and 4 radios through
// settings_json_text, so the text has exactly the writer's layout. Hosts spread over /24 subnets:
// i = 620 gives 192.168.2.120. Every third hotspot has port 2222, and the even ones are enabled.
std::string big_settings_text() {
  Settings s;
  s.key_path = "C:\\Users\\operator\\.ssh\\zav_harnwick";
  for (int i = 0; i < 1000; ++i) {
    std::string n = std::to_string(i);
    s.hotspots.push_back({"hotspot-" + n, "Hotspot " + n, "192.168." + std::to_string(i / 250) + "." + std::to_string(i % 250),
                          "pi-star", i % 3 == 0 ? std::optional<std::uint16_t>(2222) : std::nullopt, i % 2 == 0});
  }
  for (int i = 0; i < 4; ++i) {
    // Odd indexes take a udp source and even ones omnirig, so both source kinds are read.
    s.radios.push_back({"radio-" + std::to_string(i), "Radio", i % 2 ? RadioSourceConfig::udp(2237) : RadioSourceConfig::omnirig(1), true});
  }
  s.udp = UdpConfig{"127.0.0.1", 2237};
  s.callsign = "K1ABC";
  return settings_json_text(s);
}

void BM_ReadSettings1000Hotspots(benchmark::State& state) {
  const std::string text = big_settings_text();
  for (auto _ : state) {
    Result<Settings> r = read_settings_json(text);
    // A failing read would time only the error path, so the run is marked as errored instead.
    if (!r.ok()) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  // Input bytes per iteration times iterations gives the throughput figure.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadSettings1000Hotspots);

void BM_ParseValue1000Hotspots(benchmark::State& state) {
  const std::string text = big_settings_text();
  for (auto _ : state) {
    // Parsing into a generic JsonValue without building records gives a baseline to set against
    // the typed reader.
    Result<JsonValue> r = JsonValue::parse(text);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseValue1000Hotspots);

void BM_SkipUnknownKey1000Hotspots(benchmark::State& state) {
  // The same text under an unrecognised key: measures skipping.
  const std::string text = "{\"unknown\":" + big_settings_text() + "}";
  for (auto _ : state) {
    // The whole written text is one skipped value, so the result holds only defaults.
    Result<Settings> r = read_settings_json(text);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SkipUnknownKey1000Hotspots);

}  // namespace
}  // namespace harnwick
