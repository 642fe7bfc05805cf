/*
 * Makes a fake decoder feed for demo mode. demo_decode(n) cycles through the eight rows, and
 * run_demo_decodes marks the state online with a fixed status. It then adds one decode and
 * publishes a snapshot per interval until the wait finds the stop flag set.
 */
#include "hotspot-link/decodes/demo_decodes.h"

#include <array>
#include <cmath>
#include <string_view>

namespace harnwick {

namespace {

struct DemoDecodeRow {
  std::string_view message;
  std::int32_t snr;
};

constexpr std::array<DemoDecodeRow, 8> kRows{{
    {"CQ DX G4ABC IO83", -11},
    {"G4ABC M0TEST R-07", -8},
    {"CQ POTA Z1AV FN31", -15},
    {"CQ JA1XYZ PM95", -19},
    {"EA3DEMO GM5DMO IO85", -5},
    {"CQ VK2DEMO QF56", -21},
    {"DL1TEST ON4DEMO RR73", -2},
    {"CQ PY2DEMO GG66", -17},
}};

constexpr std::uint32_t kFirstTimeMs = 45000000;  // 12:30:00
constexpr double kIntervalMs = 3000.0;

}  // namespace

// Example for n = 9: row 9 % 8 = 1, time_ms = 45000000 + 15000·9 = 45135000, and df = (137·9) %
// 1800 + 800 = 1233 + 800 = 2033. The arithmetic is done in 32 bits, so it wraps for large n.
WsjtxDecode demo_decode(std::uint64_t n) {
  const DemoDecodeRow& row = kRows[n % kRows.size()];
  const auto n32 = static_cast<std::uint32_t>(n);
  return WsjtxDecode{.id = "",
                     .mode = "~",
                     .message = std::string(row.message),
                     .time_ms = kFirstTimeMs + 15000u * n32,
                     .snr = row.snr,
                     .dt = 0.2,
                     .df = (137u * n32) % 1800u + 800u};
}

void run_demo_decodes(const UdpStateRef& state, const UdpUpdateCallback& publish, const StopFlag& stop, double speed,
                      const WorkerClock& clock) {
  // A non-finite or non-positive speed falls back to 1.0. The interval is 3000 ms divided by
  // speed, in nanoseconds: speed 2 gives 1.5e9 ns. The 9e18 cap keeps the cast inside int64 for
  // tiny speeds.
  if (!(std::isfinite(speed) && speed > 0.0)) speed = 1.0;
  const auto interval =
      std::chrono::nanoseconds(static_cast<std::int64_t>(std::min(kIntervalMs / speed * 1e6, 9.0e18)));
  {
    std::lock_guard lock(state->mutex);
    state->value.link = LinkState::Online;
    state->value.link_detail.reset();
    state->value.apply(WsjtxStatus{"Demo decoder", 14074000, "FT8", false}, clock.now());
  }
  // The first decode is pushed without a stop check. A stop is seen only through the wait.
  for (std::uint64_t n = 0;; ++n) {
    {
      std::lock_guard lock(state->mutex);
      state->value.push_decode(demo_decode(n));
      const MonoInstant now = clock.now();
      state->value.last_datagram = now;
      publish(state->value.snapshot(now));
    }
    if (!clock.wait(stop, interval)) return;
  }
}

}  // namespace harnwick
