// parse_log_line over a realistic mixed MMDVMHost log (DMR and YSF calls, mode changes, noise,
// debug lines, other modes); reports lines per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zav-hotspot-parser/log_line.h"
#include "zav-hotspot-parser/log_time.h"

namespace harnwick {
namespace {

// Builds the input once: the 22 templates below, repeated 50 times, give 1100 lines, so every
// round covers each kind of line in the same order.
std::vector<std::string> mixed_log() {
  // Each template is a level letter, one separator byte, then the message. Only m[0] and
  // m.substr(2) are used, so the separator's value plays no part.
  const std::vector<std::string> msgs = {
      "M|Mode set to DMR",
      "M|DMR Slot 2, received network voice header from M0TEST to TG 9",
      "M|DMR Talker Alias (Data Format 1, Received 6/7 char): 'M0TEST'",
      "D|DMR Slot 2, Embedded LC Data: 0x00 0x00 0x09 0x20 0x9A 0x3F 0x12 0x00 0x00",
      "M|DMR Slot 2, received network end of voice transmission from M0TEST to TG 9, 12.8 seconds, 1% packet loss, BER: 0.2%",
      "M|Mode set to Idle",
      "M|DMR Slot 1, received RF voice header from GM5DMO to TG 313136",
      "M|DMR Slot 1, received RF end of voice transmission from GM5DMO to TG 313136, 3.6 seconds, BER: 0.0%, RSSI: -47/-47/-47 dBm",
      "M|DMR Slot 2, network voice transmission lost from 2345678 to TG 235, 0.4 seconds, 62% packet loss, BER: 3.1%",
      "M|Mode set to System Fusion",
      "M|YSF, received network data from G8DEMO     to DG-ID 0 at GB3XX     ",
      "M|YSF, received network end of transmission from G8DEMO     to DG-ID 0, 17.8 seconds, 0% packet loss, BER: 0.0%",
      "M|YSF, received RF header from M7TEST-400- to DG-ID 0",
      "M|YSF, received RF end of transmission from M7TEST-400- to DG-ID 0, 9.3 seconds, BER: 0.4%, RSSI: -52/-50/-55 dBm",
      "E|DMR, Login to the master has failed, retrying network ...",
      "M|DMR, Opening DMR Network",
      "I|MMDVMHost-20230425_WPSD is running",
      "I|Started the DMR Id lookup reload thread",
      "M|D-Star, received RF header from M0ABC   /1234 to CQCQCQ  ",
      "W|Couldn't find the TG in the list",
      "M|DMR Slot 2, received network data header from M0ABC to TG 91, 3 blocks",
      "D|Debug: modem status 0x00 0x1F",
  };
  std::vector<std::string> lines;
  // The start time is kept as epoch milliseconds so each line can move forward with a plain
  // integer add and be formatted back with from_epoch_ms.
  std::int64_t ms = LogTime{2026, 1, 5, 18, 0, 0, 0}.to_epoch_ms();
  for (int round = 0; round < 50; ++round) {
    for (const auto& m : msgs) {
      // Stepping 1234 ms per line keeps timestamps strictly increasing and carries into seconds,
      // minutes and hours. The first line reads 18:00:01.234, the second 18:00:02.468.
      ms += 1234;
      // Rebuilds the real line layout: level letter, ": ", the 23-byte timestamp, one blank, then
      // the message.
      std::string line(1, m[0]);
      line += ": ";
      line += LogTime::from_epoch_ms(ms).to_string();
      line += ' ';
      line += m.substr(2);
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

void BM_ParseLogLineMixed(benchmark::State& state) {
  // The lines are built outside the timed loop, so only parse_log_line's cost is measured.
  const auto lines = mixed_log();
  for (auto _ : state) {
    // DoNotOptimize keeps the otherwise unused outcome from being discarded by the optimiser.
    for (const auto& l : lines) benchmark::DoNotOptimize(parse_log_line(l));
  }
  // Each item is one line, so the reported rate is lines per second: iterations times 1100.
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(lines.size()));
}
BENCHMARK(BM_ParseLogLineMixed);

}  // namespace
}  // namespace harnwick
