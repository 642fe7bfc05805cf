/*
 * Checks how a Tracker turns parsed log events into call records: each apply returns either a
 * completed call or nothing, while active holds the calls in progress. The tests treat each DMR
 * slot and YSF as separate keys whether the traffic is RF or network, and expect at most one entry
 * per key. Helpers build log lines with a fixed date prefix and pass them through parse_log_line
 * before apply. The tests also cover net_down, which failed master logins set and network traffic
 * or a restart line clears, as well as clear_live and expire, which drop entries without
 * completing them.
 */
#include "zav-hotspot-parser/tracker.h"

#include <gtest/gtest.h>

#include <string>

namespace harnwick {
namespace {

// Parses a log line that must be an event.
ParsedLine ev(const std::string& text) {
  const LineOutcome out = parse_log_line(text);
  EXPECT_TRUE(out.is_event()) << text;
  // When parsing yields no line, the EXPECT has already recorded the failure, so a placeholder
  // login-failed event at level E is returned instead of dereferencing the empty optional.
  if (!out.line) return ParsedLine{LogEvent{LogEvent::LoginFailed{}}, {}, LogLevel::E};
  return *out.line;
}

std::string at(const std::string& time, const std::string& msg) {
  // Only the time varies: at("10:00:00.000", "x") gives the M level letter, the fixed date, then
  // "10:00:00.000 x".
  return "M: 2026-01-05 " + time + " " + msg;
}

// The origin is passed as "network" or "RF", and the target defaults to talkgroup 91.
std::string dmr_header(const std::string& time, int slot, const std::string& origin,
                       const std::string& caller, const std::string& target = "TG 91") {
  return at(time, "DMR Slot " + std::to_string(slot) + ", received " + origin +
                      " voice header from " + caller + " to " + target);
}

// The stats text follows the target after a comma, which is where the tests put duration, loss,
// BER and RSSI.
std::string dmr_end(const std::string& time, int slot, const std::string& origin,
                    const std::string& caller, const std::string& target,
                    const std::string& stats) {
  return at(time, "DMR Slot " + std::to_string(slot) + ", received " + origin +
                      " end of voice transmission from " + caller + " to " + target + ", " + stats);
}

// Keeps the order of active, so comparing against a vector checks both membership and order.
std::vector<std::string> callers(const Tracker& t) {
  std::vector<std::string> out;
  for (const auto& a : t.active) out.push_back(a.info.source);
  return out;
}

TEST(Tracker, HeaderOnABusyKeyReplacesTheCallWithoutCompletingIt) {
  Tracker t;
  EXPECT_FALSE(t.apply(ev(dmr_header("10:00:00.000", 2, "network", "M0AAA"))));
  EXPECT_FALSE(t.apply(ev(dmr_header("10:00:01.000", 2, "RF", "M0BBB"))));  // RF vs network: same key
  ASSERT_EQ(t.active.size(), 1u);
  EXPECT_EQ(t.active[0].info.source, "M0BBB");
  EXPECT_TRUE(t.active[0].info.rf);
  // The start time comes from the replacing header, not from the one it displaced.
  EXPECT_EQ(t.active[0].start.second, 1);

  // Slot 1, slot 2 and YSF coexist, in the order their headers came.
  t.apply(ev(dmr_header("10:00:02.000", 1, "network", "M0CCC")));
  t.apply(ev(at("10:00:03.000", "YSF, received network data from G8DEMO     to DG-ID 0 at GB3XX")));
  EXPECT_EQ(callers(t), (std::vector<std::string>{"M0BBB", "M0CCC", "G8DEMO"}));

  // However many headers arrive, one entry per key.
  for (int i = 0; i < 100; ++i) {
    // Slots alternate 1 and 2, and the origin is RF unless i is a multiple of 3, so the key holds
    // even as the origin changes.
    t.apply(ev(dmr_header("10:00:04.000", 1 + i % 2, i % 3 ? "RF" : "network", "M" + std::to_string(i))));
    t.apply(ev(at("10:00:05.000", "YSF, received RF header from G" + std::to_string(i) + " to DG-ID 0")));
  }
  ASSERT_EQ(t.active.size(), 3u);
  // The order shows that a replaced entry moves to the end: i=98 moves slot 1 last, its YSF header
  // then moves YSF after it, and i=99 does the same for slot 2, leaving slot 1, slot 2, YSF.
  EXPECT_EQ(callers(t), (std::vector<std::string>{"M98", "M99", "G99"}));
}

TEST(Tracker, EndClosesTheFirstEntryOfItsKeyAndNamesTheEndsCaller) {
  Tracker t;
  t.apply(ev(dmr_header("10:00:00.000", 1, "network", "M0AAA")));
  t.apply(ev(dmr_header("10:00:01.000", 2, "network", "M0BBB", "TG 235")));

  // An end on slot 1 leaves slot 2; the completed call carries the end line's caller and target.
  const auto done = t.apply(ev(dmr_end("10:00:09.500", 1, "RF", "M0ZZZ", "2345678",
                                       "8.5 seconds, BER: 0.1%, RSSI: -47/-48/-49 dBm")));
  // An RF end still closes the network header on slot 1, and rf is taken from the end line.
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->header_seen);
  EXPECT_EQ(done->info.source, "M0ZZZ");
  // A bare number such as 2345678, without a TG prefix, parses as a private target.
  EXPECT_EQ(done->info.target, (Target{TargetKind::Private, 2345678}));
  EXPECT_TRUE(done->info.rf);
  // The start comes from the paired header and the end from the end line.
  EXPECT_EQ(done->start, (LogTime{2026, 1, 5, 10, 0, 0, 0}));
  EXPECT_EQ(done->end, (LogTime{2026, 1, 5, 10, 0, 9, 500}));
  EXPECT_EQ(done->stats.rssi_dbm, (std::array<std::int32_t, 3>{-47, -48, -49}));
  EXPECT_EQ(callers(t), (std::vector<std::string>{"M0BBB"}));

  // An end with no active entry for its key still gives a call, unpaired.
  const auto orphan = t.apply(ev(dmr_end("10:00:10.000", 1, "network", "M0QQQ", "TG 9",
                                         "1.5 seconds, 0% packet loss, BER: 0.0%")));
  ASSERT_TRUE(orphan);
  // With nothing to pair, header_seen stays false, but the end time still comes from the end line.
  EXPECT_FALSE(orphan->header_seen);
  EXPECT_EQ(orphan->end.second, 10);
  EXPECT_EQ(callers(t), (std::vector<std::string>{"M0BBB"}));

  // A lost transmission closes its call like an end.
  const auto lost = t.apply(ev(at("10:00:11.000",
      "DMR Slot 2, network voice transmission lost from M0BBB to TG 235, 10.0 seconds, 3% packet loss, BER: 0.0%")));
  ASSERT_TRUE(lost);
  EXPECT_TRUE(lost->header_seen);
  EXPECT_TRUE(lost->stats.lost);
  EXPECT_TRUE(t.active.empty());
}

TEST(Tracker, NetworkWatchdogLosesTheCallOnItsKeyOnly) {
  Tracker t;
  t.apply(ev("E: 2026-01-05 09:59:00.000 DMR, Login to the master has failed"));
  t.apply(ev(dmr_header("10:00:00.000", 1, "network", "M0AAA")));
  t.apply(ev(dmr_header("10:00:01.000", 2, "network", "M0BBB", "TG 2350")));
  t.apply(ev(at("10:00:02.000", "YSF, received network data from G8DEMO     to DG-ID 0 at GB3XX")));
  // net_down is set directly, with two attempts, to check that closing a network call clears it.
  t.net_down = NetDownState{2, {}};

  auto done = t.apply(ev(at("10:00:03.200", "DMR Slot 2, network watchdog has expired, 0.6 seconds, 96% packet loss, BER: 0.0%")));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->info.source, "M0BBB");
  EXPECT_EQ(done->info.target, (Target{TargetKind::Talkgroup, 2350}));
  EXPECT_TRUE(done->header_seen);
  EXPECT_EQ(done->start.second, 1);
  EXPECT_EQ(done->end.millis, 200);
  EXPECT_TRUE(done->stats.lost);
  EXPECT_EQ(done->stats.loss_pct, 96u);
  // A fragment because 0.6 seconds is under one second and 96% loss is at least 50%, matching the
  // FragmentBounds cases.
  EXPECT_TRUE(done->fragment);
  EXPECT_FALSE(t.net_down);  // a network call ended
  EXPECT_EQ(callers(t), (std::vector<std::string>{"M0AAA", "G8DEMO"}));

  // Nothing on air on that key: nothing happens.
  EXPECT_FALSE(t.apply(ev(at("10:00:04.000", "DMR Slot 2, network watchdog has expired, 1.0 seconds, 0% packet loss"))));
  done = t.apply(ev(at("10:00:05.000", "YSF, network watchdog has expired, 3.0 seconds, 0% packet loss, BER: 0.0%")));
  ASSERT_TRUE(done);
  // The via comes from the " at GB3XX" on the YSF header line.
  EXPECT_EQ(done->info.via, "GB3XX");
  // The YSF entry was already closed, so a second watchdog finds nothing on that key.
  EXPECT_FALSE(t.apply(ev(at("10:00:06.000", "YSF, network watchdog has expired, 3.0 seconds"))));
  EXPECT_EQ(callers(t), (std::vector<std::string>{"M0AAA"}));
}

TEST(Tracker, YsfEndKeepsTheHeadersViaUnlessItHasItsOwn) {
  Tracker t;
  t.apply(ev(at("10:00:00.000", "YSF, received network data from G8DEMO     to DG-ID 0 at GB3XX     ")));
  auto done = t.apply(ev(at("10:00:05.000",
      "YSF, received network end of transmission from G8DEMO     to DG-ID 0, 5.0 seconds, 0% packet loss, BER: 0.0%")));
  ASSERT_TRUE(done);
  // The trailing padding after the gateway name is trimmed away.
  EXPECT_EQ(done->info.via, std::optional<std::string>("GB3XX"));

  t.apply(ev(at("10:00:06.000", "YSF, received network data from G8DEMO     to DG-ID 0 at GB3XX")));
  done = t.apply(ev(at("10:00:07.000",
      "YSF, received network end of transmission from G8DEMO     to DG-ID 0 at GB3YY, 1.0 seconds")));
  ASSERT_TRUE(done);
  // An end line with its own " at " gateway overrides the header's via.
  EXPECT_EQ(done->info.via, std::optional<std::string>("GB3YY"));

  // A blank gateway on the header is an empty via, and an end without " at " keeps it.
  t.apply(ev(at("10:00:08.000", "YSF, received network data from G8DEMO     to DG-ID 0 at          ")));
  done = t.apply(ev(at("10:00:09.000",
      "YSF, received network end of transmission from G8DEMO     to DG-ID 0, 1.0 seconds")));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->info.via, std::optional<std::string>(""));
}

TEST(Tracker, FragmentBounds) {
  struct Case {
    std::string stats;
    bool fragment;
  };
  // From these cases, a fragment needs a duration below 1.0 seconds and at least 50% packet loss.
  // 0.9 seconds with 50% qualifies, but 1.0 seconds with 100% and 0.5 seconds with 49% do not. A
  // missing or non-numeric loss gives false, nan fails the comparison, and -1 seconds counts as
  // short.
  const std::vector<Case> cases = {
      {"0.9 seconds, 50% packet loss, BER: 0.0%", true},
      {"0.2 seconds, 100% packet loss, BER: 0.0%", true},
      {"0.99 seconds, 4294967295% packet loss", true},
      {"1.0 seconds, 100% packet loss, BER: 0.0%", false},
      {"0.5 seconds, 49% packet loss, BER: 0.0%", false},
      {"0.5 seconds, BER: 0.0%", false},
      {"0.5 seconds, x% packet loss", false},
      {"nan seconds, 100% packet loss", false},
      {"-1 seconds, 100% packet loss", true},
  };
  for (const auto& c : cases) {
    // Each case uses a fresh Tracker, so every end is an orphan, and the test checks that even
    // those yield a call.
    Tracker t;
    const auto done = t.apply(ev(dmr_end("10:00:00.000", 2, "network", "G7DEMO", "TG 2350", c.stats)));
    ASSERT_TRUE(done) << c.stats;
    EXPECT_EQ(done->fragment, c.fragment) << c.stats;
  }
}

TEST(Tracker, MasterLoginState) {
  Tracker t;
  // Appending a digit and ".000" completes the seconds, so the three failures land at seconds 0, 1
  // and 2.
  const std::string fail = "E: 2026-01-05 10:00:0";
  for (int i = 0; i < 3; ++i) {
    t.apply(ev(fail + std::to_string(i) + ".000 DMR, Login to the master has failed, retrying network ..."));
  }
  ASSERT_TRUE(t.net_down);
  EXPECT_EQ(t.net_down->attempts, 3u);
  // since keeps the first failure's time, while attempts counts all three.
  EXPECT_EQ(t.net_down->since, (LogTime{2026, 1, 5, 10, 0, 0, 0}));

  // RF traffic says nothing about the network.
  t.apply(ev(dmr_header("10:00:05.000", 2, "RF", "M0AAA")));
  t.apply(ev(dmr_end("10:00:06.000", 2, "RF", "M0AAA", "TG 91", "1.0 seconds, BER: 0.0%")));
  ASSERT_TRUE(t.net_down);

  t.apply(ev(dmr_header("10:00:07.000", 2, "network", "M0BBB")));
  // Network traffic shows the master link works, so the login state clears.
  EXPECT_FALSE(t.net_down);

  t.apply(ev(fail + "8.000 DMR, Login to the master has failed"));
  t.apply(ev(dmr_end("10:00:09.000", 2, "network", "M0BBB", "TG 91", "2.0 seconds")));
  // A failure followed by a network end also clears it, so ends count as well as headers.
  EXPECT_FALSE(t.net_down);

  // MMDVMHost restarting clears both the calls on air and the login state.
  t.apply(ev(fail + "9.000 DMR, Login to the master has failed"));
  t.apply(ev(dmr_header("10:00:10.000", 1, "RF", "M0CCC")));
  // A running line clears the RF call still open on slot 1 as well as the login state.
  t.apply(ev("I: 2026-01-05 10:00:11.000 MMDVMHost-20230425 is running"));
  EXPECT_FALSE(t.net_down);
  EXPECT_TRUE(t.active.empty());
}

TEST(Tracker, ModeLinesAndClearLive) {
  Tracker t;
  t.apply(ev(dmr_header("10:00:00.000", 1, "network", "M0AAA")));
  t.apply(ev(dmr_header("10:00:00.000", 2, "network", "M0BBB")));
  // Mode changes to DMR or System Fusion keep the calls. Idle, below, empties active without
  // returning any completed call.
  EXPECT_FALSE(t.apply(ev(at("10:00:01.000", "Mode set to DMR"))));
  EXPECT_FALSE(t.apply(ev(at("10:00:01.000", "Mode set to System Fusion"))));
  EXPECT_EQ(t.active.size(), 2u);
  EXPECT_FALSE(t.apply(ev(at("10:00:02.000", "Mode set to Idle"))));
  EXPECT_TRUE(t.active.empty());

  t.apply(ev("E: 2026-01-05 10:00:03.000 DMR, Login to the master has failed"));
  t.apply(ev(dmr_header("10:00:04.000", 1, "RF", "M0AAA")));
  // clear_live drops the calls in progress but keeps net_down.
  t.clear_live();
  EXPECT_TRUE(t.active.empty());
  EXPECT_TRUE(t.net_down);
}

TEST(Tracker, ExpireDropsOnlyStrictlyStaleCalls) {
  Tracker t;
  t.apply(ev(dmr_header("09:57:00.000", 1, "network", "M0OLD")));     // 180000 ms old
  t.apply(ev(dmr_header("09:56:59.999", 2, "network", "M0OLDER")));   // 180001 ms old
  t.apply(ev(at("10:00:05.000", "YSF, received RF header from G8NEW to DG-ID 0")));  // in the future
  const LogTime now{2026, 1, 5, 10, 0, 0, 0};
  // The limit is 180000 ms and the comparison is strict: exactly 180000 ms old stays and 180001 ms
  // goes. A start later than now is never stale.
  const auto stale = t.expire(now);
  ASSERT_EQ(stale.size(), 1u);
  EXPECT_EQ(stale[0].info.source, "M0OLDER");
  EXPECT_EQ(callers(t), (std::vector<std::string>{"M0OLD", "G8NEW"}));
  // Expired entries are removed, so a second pass at the same time finds nothing.
  EXPECT_TRUE(t.expire(now).empty());

  // Across midnight and a month end the log's calendar still counts.
  Tracker u;
  u.apply(ev("M: 2026-01-31 23:59:00.000 DMR Slot 2, received network voice header from M0AAA to TG 9"));
  // From 23:59:00 to 00:02:00 on the next day is exactly 180000 ms, so the call is kept. One
  // millisecond later it is dropped.
  EXPECT_TRUE(u.expire(LogTime{2026, 2, 1, 0, 2, 0, 0}).empty());
  EXPECT_EQ(u.expire(LogTime{2026, 2, 1, 0, 2, 0, 1}).size(), 1u);
}

}  // namespace
}  // namespace harnwick
