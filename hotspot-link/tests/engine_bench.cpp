// One reconnection burst through HotspotEngine::handle_line: the configuration lines, 40,000
// "#TG" rows, "#FILE", 200 replayed log lines (voice headers and ends), "#LIVE" and the first
// status group. Reports lines per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "hotspot-link/engine.h"

namespace harnwick {
namespace {

// Builds the lines in the order a reconnect would send them: configuration, talkgroup table,
// replayed log, then the first live status group.
std::vector<std::string> reconnection_burst() {
  std::vector<std::string> lines = {"#CFG dmr_address=44.131.4.1", "#DMRHOST BM_2341_UK 0000 44.131.4.1 pw 62031",
                                    "#CFG RXFrequency=430800000", "#CFG TXFrequency=438000000",
                                    "#CFG ysf_startup=UK-Fusion"};
  lines.push_back("#TG # BrandMeister talkgroups");
  // Built with append: GCC 12 warns wrongly (-Wrestrict) about chains of literal + string.
  auto join = [](std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view p : parts) s.append(p);
    return s;
  };
  // Ids 1 to 39999 plus the heading row give 40,000 "#TG" rows; id 1 has number 97, id 2 has 104,
  // and so on.
  for (int id = 1; id < 40000; ++id) {
    lines.push_back(join({"#TG ", std::to_string(id * 7 + 90), ";0;Talkgroup number ", std::to_string(id), ";;"}));
  }
  lines.push_back("#FILE /var/log/pi-star/MMDVM-2026-12-14.log");
  for (int i = 0; i < 100; ++i) {
    const std::string slot = std::to_string(1 + i % 2);
    // Matches table rows: i = 0 gives 97, which is id 1, so every replayed call names a talkgroup
    // that is in the table.
    const std::string tg = std::to_string((i % 50) * 7 + 97);
    // Zero-pads the minute; i = 5 gives "05", and i from 60 upwards wraps back to minute 00.
    const std::string minute = join({i % 60 < 10 ? "0" : "", std::to_string(i % 60)});
    const std::string who = join({"M0ABC-", std::to_string(i)});
    lines.push_back(join({"M: 2026-12-14 10:", minute, ":00.000 DMR Slot ", slot,
                          ", received network voice header from ", who, " to TG ", tg}));
    // The end line comes 4.5 s after its header, matching the duration it reports.
    lines.push_back(join({"M: 2026-12-14 10:", minute, ":04.500 DMR Slot ", slot,
                          ", received network end of voice transmission from ", who, " to TG ", tg,
                          ", 4.5 seconds, 0% packet loss, BER: 0.0%"}));
  }
  lines.push_back("#LIVE");
  lines.push_back("#DATE 2026-12-14 10:01:00.000");
  lines.push_back("#HEALTH temp=47200 load=0.15 up=123456 mem=37 disk=52");
  lines.push_back("#YSFLINK M: 2026-12-14 09:00:00.000 Linked to UK-Fusion");
  lines.push_back("#HB");
  return lines;
}

void BM_ReconnectionBurst(benchmark::State& state) {
  const std::vector<std::string> burst = reconnection_burst();
  // One fixed instant for every line, so no work depends on how much time passes.
  const MonoInstant now = std::chrono::steady_clock::now();
  std::size_t published = 0;
  for (auto _ : state) {
    // A fresh engine in each iteration, so every iteration handles the full burst from an empty
    // state.
    HotspotEngine engine("shack", "Shack", "pi.local", false);
    for (const std::string& line : burst) published += engine.handle_line(line, now) ? 1 : 0;
    // Uses the heard list after the burst, so the compiler cannot drop the work as unused.
    benchmark::DoNotOptimize(engine.heard.size());
  }
  // Items are lines, so the reported rate is lines handled per second.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * burst.size()));
  state.counters["lines"] = static_cast<double>(burst.size());
  // Averaged over iterations, this gives the number of lines per burst that handle_line reported
  // true for.
  state.counters["publications"] =
      benchmark::Counter(static_cast<double>(published), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReconnectionBurst)->Unit(benchmark::kMillisecond);

void BM_SnapshotFullView(benchmark::State& state) {
  const std::vector<std::string> burst = reconnection_burst();
  const MonoInstant now = std::chrono::steady_clock::now();
  HotspotEngine engine("shack", "Shack", "pi.local", false);
  // The engine is filled once outside the timed loop, so only building the snapshot and writing
  // its JSON is measured.
  for (const std::string& line : burst) engine.handle_line(line, now);
  for (auto _ : state) benchmark::DoNotOptimize(hotspot_view_json(engine.snapshot(now)));
}
BENCHMARK(BM_SnapshotFullView)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace harnwick
