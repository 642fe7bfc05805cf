/*
 * Replays DemoHotspotSource into a real HotspotEngine under a fake clock whose pauses move time on
 * at once and are recorded, so a whole demo run takes no real time and its pacing can still be
 * checked. DemoRun wires the three together. Each line the source emits is kept, handled by the
 * engine at the fake monotonic instant, then offered to a test predicate that may set the stop
 * flag, which the next pause reports. The tests check the history replayed up to "#LIVE", the live
 * first pass with its network failures, YSF as well as DMR, stopping mid-call, and the exact text
 * of single call lines.
 */
#include "hotspot-link/demo_hotspot_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "hotspot-link/engine.h"
#include "zav-hotspot-parser/log_line.h"
#include "zav-hotspot-parser/log_time.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// 2026-01-05 12:00:00.000 UTC.
const std::int64_t kStartMs = LogTime{2026, 1, 5, 12, 0, 0, 0}.to_epoch_ms();

// A clock that never sleeps: every pause moves the time on at once and is recorded.
struct FakeTime {
  // Total of all pauses so far; both the wall-clock and the monotonic readings are derived from
  // it.
  nanoseconds elapsed{0};
  std::vector<nanoseconds> pauses;

  // The lambdas capture this FakeTime's address, so the clock must not outlive the FakeTime or be
  // used after it has moved.
  DemoHotspotSource::Clock clock() {
    return DemoHotspotSource::Clock{
        [this] { return kStartMs + std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(); },
        [this](const StopFlag& stop, nanoseconds d) {
          pauses.push_back(d);
          elapsed += d;
          // The whole pause is recorded and added even when stop is set; the result only tells the
          // source to end.
          return !stop.load();
        }};
  }
  // Advances in step with the wall clock, so engine snapshots see the time the source has reached.
  MonoInstant mono() const { return MonoInstant{} + 1h + elapsed; }
};

// Runs a demo source into a real engine until `until` (called after each line has been handled)
// asks to stop.
struct DemoRun {
  // At speed 100 every gap is a hundredth of its real length, e.g. a 2.5 s gap becomes a 25 ms
  // pause. time is declared before source, so it exists by the time its clock is handed over.
  explicit DemoRun(bool ysf, double speed = 100.0)
      : engine("demo-1", "Demo", "demo", true), source(ysf, speed, time.clock()) {}

  template <typename Until>
  SessionResult run(Until until) {
    // Starts from Connecting, so any later Online state has to come from the lines the source
    // sends.
    engine.set_link_state(LinkState::Connecting, std::nullopt, false);
    return source.run(stop, [&](const std::string& line) {
      lines.push_back(line);
      engine.handle_line(line, time.mono());
      // The flag is set after the line is handled, so the engine has already seen the line that
      // asked for the stop.
      if (until(line)) stop.store(true);
    });
  }

  HotspotView view() const { return engine.snapshot(time.mono()); }

  FakeTime time;
  HotspotEngine engine;
  DemoHotspotSource source;
  StopFlag stop{false};
  std::vector<std::string> lines;
};

// Reduces a heard list to its callsigns, newest first, for comparison as one vector.
std::vector<std::string> callsigns(const std::vector<HeardCall>& heard) {
  std::vector<std::string> out;
  for (const auto& h : heard) out.push_back(h.callsign);
  return out;
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST(DemoHotspotSource, DmrHotspotAfterTheReplay) {
  DemoRun demo(false);
  std::optional<HotspotView> at_live;
  const auto result = demo.run([&](const std::string& line) {
    if (line == "#LIVE") at_live = demo.view();
    return line == "#LIVE";
  });
  // The run ends only through the stop flag, and every test here expects a false result from it.
  EXPECT_FALSE(result);
  ASSERT_TRUE(at_live);
  const HotspotView& v = *at_live;

  EXPECT_EQ(demo.lines.at(0), std::string("#CFG dmr_address=") + kDemoDmrMaster);
  EXPECT_EQ(demo.lines.at(9), "#FILE demo");
  EXPECT_EQ(demo.lines.size(), 19u);  // nothing after "#LIVE" once stopped

  // The engine was left at Connecting, and the replay has brought it to Online by "#LIVE".
  EXPECT_EQ(v.link, LinkState::Online);
  EXPECT_EQ(v.state, HotspotState::Idle);
  EXPECT_TRUE(v.live.empty());
  EXPECT_EQ(v.unrecognised, 0u);
  EXPECT_TRUE(v.demo);
  // Only the replayed history is heard by now, newest first.
  ASSERT_EQ(callsigns(v.heard), (std::vector<std::string>{"G7DEMO", "2345678", "GM5DMO", "M0TEST"}));

  const HeardCall& frag = v.heard[0];
  EXPECT_EQ(frag.seq, 4u);
  EXPECT_EQ(frag.time, "11:58:25");  // 95 s before the start
  EXPECT_FLOAT_EQ(frag.duration_s, 0.4f);
  EXPECT_EQ(frag.loss_pct, 62u);
  EXPECT_TRUE(frag.fragment);
  EXPECT_EQ(frag.target_name, "Wales");

  const HeardCall& id = v.heard[1];
  EXPECT_EQ(id.time, "11:56:50");
  EXPECT_TRUE(id.unresolved_id);
  EXPECT_EQ(id.slot, 1);
  EXPECT_EQ(id.target, "TG 235");
  EXPECT_EQ(id.target_name, "UK Wide");

  const HeardCall& rf = v.heard[2];
  EXPECT_EQ(rf.origin, "rf");
  // An RF call carries RSSI instead of packet loss.
  EXPECT_EQ(rf.rssi_dbm, (std::array<std::int32_t, 3>{-47, -47, -47}));
  EXPECT_FALSE(rf.loss_pct);
  EXPECT_EQ(rf.target_name, "Kansas");

  const HeardCall& first = v.heard[3];
  EXPECT_EQ(first.seq, 1u);
  EXPECT_EQ(first.time, "11:53:40");
  EXPECT_FLOAT_EQ(first.duration_s, 12.8f);
  EXPECT_EQ(first.loss_pct, 1u);
  EXPECT_FALSE(first.fragment);
  EXPECT_EQ(first.origin, "network");
  EXPECT_EQ(first.target_name, "Local");

  // These come from the configuration lines sent before the log replay.
  EXPECT_EQ(v.network, "BrandMeister");
  EXPECT_EQ(v.network_detail, "BM_United_Kingdom_2341");
  EXPECT_EQ(v.dmr_address, std::string(kDemoDmrMaster));
  ASSERT_TRUE(v.health && v.health->cpu_temp_c);
  EXPECT_FLOAT_EQ(*v.health->cpu_temp_c, 52.3f);
  EXPECT_EQ(v.rx_hz, 438450000u);
  EXPECT_EQ(v.tx_hz, 430450000u);
  // The Pi clock follows the log lines: the last one is the newest replayed call's end.
  EXPECT_EQ(v.pi_time, "11:58:25");
}

TEST(DemoHotspotSource, DmrFirstPassWithTheNetworkGoingDown) {
  DemoRun demo(false);
  std::vector<std::uint32_t> attempts;
  std::vector<HotspotState> states;
  std::optional<HotspotView> at_gw_header;
  const auto result = demo.run([&](const std::string& line) {
    if (line.starts_with("E: ")) {
      const auto v = demo.view();
      attempts.push_back(v.net_down ? v.net_down->attempts : 0);
      states.push_back(v.state);
    }
    if (contains(line, "voice header from GW0ABC")) at_gw_header = demo.view();
    return contains(line, "end of voice transmission from GW0ABC");
  });
  EXPECT_FALSE(result);

  // One reading per error line: the failure count rises with each line and the engine stays
  // NetworkDown throughout.
  EXPECT_EQ(attempts, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(states, (std::vector<HotspotState>(3, HotspotState::NetworkDown)));
  ASSERT_TRUE(at_gw_header);
  EXPECT_FALSE(at_gw_header->net_down);  // its network header clears the failure
  EXPECT_EQ(at_gw_header->state, HotspotState::OnAir);
  ASSERT_EQ(at_gw_header->live.size(), 1u);
  EXPECT_EQ(at_gw_header->live[0].callsign, "GW0ABC");

  const HotspotView v = demo.view();
  EXPECT_EQ(v.state, HotspotState::Idle);
  EXPECT_EQ(v.mode, "Idle");
  // Ten calls: the four replayed ones, the five of the first live pass and GW0ABC, which is why
  // GW0ABC gets seq 10.
  EXPECT_EQ(callsigns(v.heard), (std::vector<std::string>{"GW0ABC", "G7DEMO", "2345678", "GM5DMO", "M0TEST",
                                                          "GM0DMO", "G7DEMO", "2345678", "GM5DMO", "M0TEST"}));
  EXPECT_EQ(v.heard[0].seq, 10u);
  EXPECT_EQ(v.unrecognised, 0u);
  EXPECT_EQ(v.last_unrecognised.size(), 0u);

  // Pauses at speed 100: gap, call, ... with three 2.5 s gaps before GW0ABC; the last one is the
  // gap in which the stop was found. One pass is 82 s at speed 1.
  const std::vector<nanoseconds> want = {40ms, 52ms, 40ms, 128ms, 40ms, 36ms, 40ms, 71ms, 40ms, 4ms,
                                         40ms, 25ms, 25ms, 25ms, 214ms, 40ms};
  // The last 40 ms pause is the gap taken after the stop was set; it is recorded but ends the run.
  ASSERT_EQ(demo.time.pauses.size(), want.size());
  nanoseconds pass{0};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(demo.time.pauses[i], want[i]) << i;
    if (i + 1 < want.size()) pass += demo.time.pauses[i];
  }
  // The fifteen counted pauses add up to 820 ms at speed 100, which matches one 82 s pass.
  EXPECT_EQ(pass, 820ms);
}

TEST(DemoHotspotSource, YsfHotspotAfterTheReplay) {
  DemoRun demo(true);
  std::optional<HotspotView> at_live;
  const auto result = demo.run([&](const std::string& line) {
    if (line == "#LIVE") at_live = demo.view();
    // Skips any G8DEMO end line before "#LIVE" and stops at the first one after it.
    return at_live && contains(line, "end of transmission from G8DEMO");
  });
  EXPECT_FALSE(result);
  ASSERT_TRUE(at_live);
  const HotspotView& v = *at_live;

  ASSERT_EQ(callsigns(v.heard), (std::vector<std::string>{"G8DEMO", "2E0DMO", "GM5DMO", "M7TEST"}));
  // The displayed callsign drops the suffix that the raw callsign keeps.
  EXPECT_EQ(v.heard[3].raw_callsign, "M7TEST-400-");
  EXPECT_EQ(v.heard[3].via, "GB3XX");
  EXPECT_EQ(v.heard[2].origin, "rf");
  EXPECT_FALSE(v.heard[2].via);
  EXPECT_EQ(v.heard[1].via, "GB3YY");
  for (const auto& h : v.heard) {
    EXPECT_EQ(h.mode, "YSF");
    EXPECT_EQ(h.target, "DG-ID 0");
    EXPECT_EQ(h.target_name, "UK-Wide-Link");
    EXPECT_FALSE(h.slot);
  }
  EXPECT_EQ(v.room, "UK-Wide-Link");
  EXPECT_FALSE(v.network);
  ASSERT_TRUE(v.health && v.health->cpu_temp_c);
  EXPECT_FLOAT_EQ(*v.health->cpu_temp_c, 47.8f);
  EXPECT_EQ(v.rx_hz, 433550000u);

  const HotspotView after = demo.view();
  EXPECT_EQ(after.mode, "Idle");
  ASSERT_EQ(after.heard.size(), 5u);
  EXPECT_EQ(after.heard[0].callsign, "G8DEMO");
  // The one live call after the replay is the fifth, so it gets seq 5.
  EXPECT_EQ(after.heard[0].seq, 5u);
  EXPECT_EQ(after.heard[0].origin, "network");
  EXPECT_EQ(after.unrecognised, 0u);
}

TEST(DemoHotspotSource, StopDuringACallEndsWithoutItsEndLine) {
  DemoRun demo(false, 1.0);
  const auto result = demo.run([](const std::string& line) { return contains(line, "voice header from GW0ABC"); });
  EXPECT_FALSE(result);
  EXPECT_TRUE(contains(demo.lines.back(), "voice header from GW0ABC"));
  // At speed 1, the pause before the end line is the call's full 21.4 s. That pause returns false,
  // so the end line is never sent.
  EXPECT_EQ(demo.time.pauses.back(), nanoseconds(21400ms));
}

TEST(DemoHotspotSource, AStopAlreadySetEndsAfterTheReplayWithoutWaiting) {
  // The real clock: the first pause finds the flag set before it sleeps.
  DemoHotspotSource source(false);
  StopFlag stop{true};
  std::vector<std::string> lines;
  EXPECT_FALSE(source.run(stop, [&](const std::string& l) { lines.push_back(l); }));
  // All 19 replay lines are sent even though stop is set from the start.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines.back(), "#LIVE");
  source.killer()();  // does nothing, any number of times
  source.killer()();
}

TEST(DemoHotspotSource, LineForms) {
  const std::int64_t t = kStartMs + 123;
  const std::string T = "2026-01-05 12:00:00.123 ";
  // The stamp keeps the milliseconds (123 ms shows as .123), and the row picks which demo call is
  // written.
  EXPECT_EQ(demo_call_start_line(false, 0, t),
            "M: " + T + "DMR Slot 2, received network voice header from GM0DMO to TG 313136");
  EXPECT_EQ(demo_call_start_line(false, 8, t),
            "M: " + T + "DMR Slot 2, received RF voice header from GM5DMO to TG 313136");
  EXPECT_EQ(demo_call_end_line(false, 2, t),
            "M: " + T + "DMR Slot 2, received RF end of voice transmission from GM5DMO to TG 313136, 3.6 seconds, BER: 0.0%, RSSI: -47/-47/-47 dBm");
  EXPECT_EQ(demo_call_end_line(false, 4, t),
            "M: " + T + "DMR Slot 2, received network end of voice transmission from G7DEMO to TG 2350, 0.4 seconds, 62% packet loss, BER: 3.1%");
  EXPECT_EQ(demo_call_end_line(false, 5, t),
            "M: " + T + "DMR Slot 2, received network end of voice transmission from GW0ABC to TG 313136, 21.4 seconds, 0% packet loss, BER: 0.0%");
  // YSF callsigns are padded with spaces to ten characters; the longer M7TEST-400- is not padded
  // and keeps a single space before "to".
  EXPECT_EQ(demo_call_start_line(true, 0, t),
            "M: " + T + "YSF, received network data from G8DEMO     to DG-ID 0 at GB3XX");
  EXPECT_EQ(demo_call_start_line(true, 1, t),
            "M: " + T + "YSF, received network data from M7TEST-400- to DG-ID 0 at GB3XX");
  EXPECT_EQ(demo_call_start_line(true, 2, t), "M: " + T + "YSF, received RF header from GM5DMO     to DG-ID 0");
  EXPECT_EQ(demo_call_end_line(true, 2, t),
            "M: " + T + "YSF, received RF end of transmission from GM5DMO     to DG-ID 0, 5.5 seconds, BER: 0.7%, RSSI: -47/-47/-47 dBm");
  EXPECT_EQ(demo_call_end_line(true, 7, t),
            "M: " + T + "YSF, received network end of transmission from 2E0DMO     to DG-ID 0, 14.0 seconds, 0% packet loss, BER: 0.0%");
  // Epoch 0 is written as the first millisecond of 1970.
  EXPECT_EQ(demo_call_start_line(false, 3, 0),
            "M: 1970-01-01 00:00:00.000 DMR Slot 1, received network voice header from 2345678 to TG 235");

  // Every line the demo writes is one the parser understands.
  for (bool ysf : {false, true}) {
    // Rows 0 to 5 of both modes must each give a start and an end line that the parser counts as
    // an event.
    for (std::uint64_t row = 0; row < 6; ++row) {
      EXPECT_TRUE(parse_log_line(demo_call_start_line(ysf, row, t)).is_event()) << ysf << row;
      EXPECT_TRUE(parse_log_line(demo_call_end_line(ysf, row, t)).is_event()) << ysf << row;
    }
  }
}

}  // namespace
}  // namespace harnwick
