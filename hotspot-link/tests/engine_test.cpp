/*
 * Tests the per-hotspot engine, which turns a connection's stream of protocol lines (those
 * starting with '#') and Pi log lines into state, and turns that state into a view and its JSON.
 * The engine tests feed lines through `handle_line` and check two things: the boolean it returns,
 * which says whether the line should publish a new view, and the fields or `snapshot` that follow.
 * Most tests first consume one line with `online_engine`, because the first line of a connection
 * always publishes. The later groups cover estimating the Pi's clock from a reading tied to a
 * monotonic instant, building views for several engines in order, and the ticker that drops calls
 * left on air too long.
 */
#include "hotspot-link/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "hotspot-link/hotspot_view.h"
#include "settings/records.h"

namespace harnwick {
namespace {

using std::chrono::milliseconds;

// Sits far enough past the clock's zero that `kT0` minus a few seconds, used in the clock tests,
// is still a valid instant.
const MonoInstant kT0 = MonoInstant{} + std::chrono::hours(1000);

// Builds a Pi log line: one level letter, a colon, a fixed date, the time with milliseconds, then
// the message. The engine's parsers read this layout.
std::string log_line(char level, const std::string& time, const std::string& message) {
  return std::string(1, level) + ": 2026-12-14 " + time + " " + message;
}
// A DMR voice-header log line. `rf` chooses between "RF" and "network" as the origin, which
// decides among other things whether a header clears a failed login.
std::string dmr_header(const std::string& time, int slot, const std::string& who, const std::string& to,
                       bool rf = false) {
  return log_line('M', time,
                  "DMR Slot " + std::to_string(slot) + ", received " + (rf ? "RF" : "network") +
                      " voice header from " + who + " to " + to);
}
// A DMR end-of-transmission line. The default statistics carry a duration, a packet loss and a
// BER, so a call built from it has all three.
std::string dmr_end(const std::string& time, int slot, const std::string& who, const std::string& to,
                    const std::string& stats = "4.5 seconds, 0% packet loss, BER: 0.0%", bool rf = false) {
  return log_line('M', time,
                  "DMR Slot " + std::to_string(slot) + ", received " + (rf ? "RF" : "network") +
                      " end of voice transmission from " + who + " to " + to + ", " + stats);
}
// An error-level line whose message the engine counts as a failed login to the master.
std::string login_failed(const std::string& time) {
  return log_line('E', time, "DMR, Login to the master has failed, retrying network ...");
}

// An engine that has seen the first line of its connection (so later lines report their own
// publication only).
HotspotEngine online_engine() {
  HotspotEngine e("shack", "Shack", "pi.local", false);
  // A connection's first line always publishes, whatever its kind, so any later expectation in a
  // test checks only that line's own effect.
  EXPECT_TRUE(e.handle_line("#NOLOG /var/log/pi-star", kT0));
  return e;
}

// A fresh engine, before any line arrives, must report Connecting both as its link and as its
// overall state, with every optional field null.
TEST(HotspotEngine, NewEngineViewIsConnectingAndEmpty) {
  HotspotConfig cfg;
  cfg.id = "shack";
  cfg.name = "Shack";
  cfg.host = "10.0.0.5";
  // The boolean is the demo flag, which shows up as `demo` in the view and in the JSON.
  const HotspotEngine e(cfg, true);
  const HotspotView v = e.snapshot(kT0);
  EXPECT_EQ(v.id, "shack");
  EXPECT_EQ(v.name, "Shack");
  EXPECT_EQ(v.host, "10.0.0.5");
  EXPECT_EQ(v.link, LinkState::Connecting);
  EXPECT_EQ(v.state, HotspotState::Connecting);
  EXPECT_TRUE(v.demo);
  // Pins the exact key order and the null/empty encodings of a view, so any change to the JSON
  // layout must change this string too.
  EXPECT_EQ(hotspot_view_json(v),
            R"({"id":"shack","name":"Shack","host":"10.0.0.5","link":"connecting","linkDetail":null,)"
            R"("authFailed":false,"state":"connecting","mode":null,"piTime":null,"live":[],"netDown":null,)"
            R"("heard":[],"unrecognised":0,"lastUnrecognised":[],"network":null,"networkDetail":null,)"
            R"("room":null,"dmrAddress":null,"health":null,"rxHz":null,"txHz":null,"demo":true})");
}

// Covers blank, whitespace-only, unknown and malformed lines as well as real events. Every one of
// them must move the link to Online and clear the earlier detail and the auth failure.
TEST(HotspotEngine, FirstLineOfAConnectionGoesOnlineAndPublishes) {
  const std::vector<std::string> firsts = {
      "#NOLOG /var/log/pi-star", "", "   ", "\r\n", "#TG 91;0;World Wide", "#", "#CFG dmr_address=1.2.3.4",
      log_line('D', "10:00:00.000", "debug"), "garbage", dmr_header("10:00:00.000", 1, "M0ABC", "TG 91")};
  for (const std::string& first : firsts) {
    SCOPED_TRACE(first);
    HotspotEngine e("a", "b", "c", false);
    // Starts each case Offline with an authentication failure, so the test can see that the first
    // line resets both.
    e.set_link_state(LinkState::Offline, "Permission denied.", true);
    EXPECT_TRUE(e.handle_line(first, kT0));
    EXPECT_EQ(e.link, LinkState::Online);
    EXPECT_EQ(e.link_detail, std::nullopt);
    EXPECT_FALSE(e.auth_failed);
    // The second such line publishes only when its own kind does.
    EXPECT_FALSE(e.handle_line("#NOLOG /var/log/pi-star", kT0));
  }
}

TEST(HotspotEngine, ConfigurationPublishesOnceAtTheNextHeartbeat) {
  HotspotEngine e = online_engine();
  // A heartbeat with no configuration change pending does not publish.
  EXPECT_FALSE(e.handle_line("#HB", kT0));
  EXPECT_FALSE(e.handle_line("#CFG dmr_address=44.131.4.1", kT0));
  EXPECT_FALSE(e.handle_line("#CFG TXFrequency=438000000", kT0));
  // Two configuration lines arrived before this heartbeat, yet only one publication follows, and
  // the heartbeat after it finds nothing pending.
  EXPECT_TRUE(e.handle_line("#HB", kT0));
  EXPECT_FALSE(e.handle_line("#HB", kT0));
  // Host rows, YSF link lines, unknown CFG keys and CFG lines without '=' each count as a change
  // that waits for the next heartbeat.
  for (const char* changes : {"#DMRHOST BM_2341_UK 0000 44.131.4.1 pw 62031", "#YSFLINK linked to X",
                              "#CFG nonsense=1", "#CFG without-equals"}) {
    SCOPED_TRACE(changes);
    EXPECT_FALSE(e.handle_line(changes, kT0));
    EXPECT_TRUE(e.handle_line("#HB", kT0));
    EXPECT_FALSE(e.handle_line("#HB", kT0));
  }
  // "#FILE" reports the change as "#HB" does.
  EXPECT_FALSE(e.handle_line("#CFG ysf_startup=UK-Fusion", kT0));
  // `#FILE` flushes the pending change. `#LIVE` publishes on its own, so a second `#FILE` with
  // nothing pending returns false.
  EXPECT_TRUE(e.handle_line("#FILE /var/log/pi-star/MMDVM-2026-12-14.log", kT0));
  EXPECT_TRUE(e.handle_line("#LIVE", kT0));
  EXPECT_FALSE(e.handle_line("#FILE /var/log/pi-star/MMDVM-2026-12-15.log", kT0));
}

TEST(HotspotEngine, ConfigValues) {
  HotspotEngine e = online_engine();
  // Surrounding spaces are trimmed, so the stored address is the bare value.
  e.handle_line("#CFG dmr_address=  44.131.4.1  ", kT0);
  e.handle_line("#CFG RXFrequency=430800000", kT0);
  e.handle_line("#CFG TXFrequency=438000000 ", kT0);
  e.handle_line("#CFG ysf_startup=UK-Fusion", kT0);
  EXPECT_EQ(e.dmr_address, "44.131.4.1");
  EXPECT_EQ(e.rx_hz, 430800000u);
  EXPECT_EQ(e.tx_hz, 438000000u);
  EXPECT_EQ(e.ysf_startup, "UK-Fusion");

  e.handle_line("#CFG dmr_address=", kT0);  // an empty value keeps the old one
  e.handle_line("#CFG ysf_startup=   ", kT0);
  // Unlike an empty address, a zero frequency or one that is not a whole number clears the stored
  // value to nullopt.
  e.handle_line("#CFG RXFrequency=0", kT0);
  e.handle_line("#CFG TXFrequency=438.0", kT0);
  e.handle_line("#CFG Address=9.9.9.9", kT0);  // not one of ours
  EXPECT_EQ(e.dmr_address, "44.131.4.1");
  EXPECT_EQ(e.ysf_startup, "UK-Fusion");
  EXPECT_EQ(e.rx_hz, std::nullopt);
  EXPECT_EQ(e.tx_hz, std::nullopt);
}

// Lines between `#FILE` and `#LIVE` are a replay of the log. They update state but never publish,
// so a reconnect does not flood the subscribers.
TEST(HotspotEngine, ReplayBetweenFileAndLivePublishesOnce) {
  HotspotEngine e("shack", "Shack", "pi.local", false);
  std::vector<std::string> stream = {"#CFG dmr_address=44.131.4.1", "#DMRHOST BM_2341_UK 0000 44.131.4.1 pw 1",
                                     "#TG 91;0;World Wide", "#TG 2350;0;UK Wide",
                                     "#FILE /var/log/pi-star/MMDVM-2026-12-14.log"};
  const std::vector<std::string> replay = {
      log_line('M', "09:00:00.000", "Mode set to DMR"),
      dmr_header("09:00:01.000", 2, "M0ABC", "TG 2350"),
      dmr_end("09:00:05.000", 2, "M0ABC", "TG 2350"),
      log_line('M', "09:00:06.000", "Something new from MMDVMHost"),
      login_failed("09:00:07.000"),
      dmr_header("09:00:08.000", 1, "G4XYZ", "TG 91", true),  // its end was never logged
  };
  std::vector<bool> published;
  for (const auto& l : stream) published.push_back(e.handle_line(l, kT0));
  for (const auto& l : replay) published.push_back(e.handle_line(l, kT0));
  // The first `true` is the connection's first line. The fifth is `#FILE` reporting the
  // configuration gathered before it. Every replayed line returns false.
  EXPECT_EQ(published, (std::vector<bool>{true, false, false, false, true, false, false, false, false, false, false}));
  EXPECT_TRUE(e.replaying);
  // The unended RF header is still tracked as active while the replay runs. `#LIVE` then drops it.
  EXPECT_EQ(e.tracker.active.size(), 1u);

  EXPECT_TRUE(e.handle_line("#LIVE", kT0));
  EXPECT_FALSE(e.replaying);
  HotspotView v = e.snapshot(kT0);
  EXPECT_TRUE(v.live.empty());  // a replayed header whose end is not in the replay is not on air
  ASSERT_EQ(v.heard.size(), 1u);
  EXPECT_EQ(v.heard[0].callsign, "M0ABC");
  EXPECT_EQ(v.heard[0].target_name, "UK Wide");
  EXPECT_EQ(v.mode, "DMR");
  // The "Something new" line is the one unrecognised line. The replayed failed login sets
  // `net_down`, which becomes the state because nothing is on air.
  EXPECT_EQ(v.unrecognised, 1u);
  ASSERT_TRUE(v.net_down);
  EXPECT_EQ(v.state, HotspotState::NetworkDown);

  // After "#LIVE" every event and unrecognised line publishes; ignored lines do not.
  EXPECT_TRUE(e.handle_line(dmr_header("09:01:00.000", 1, "G4XYZ", "TG 91"), kT0));
  EXPECT_TRUE(e.handle_line(log_line('M', "09:01:01.000", "Another odd line"), kT0));
  EXPECT_FALSE(e.handle_line(log_line('M', "09:01:02.000", "DMR Talker Alias (Data Format 1)"), kT0));
  EXPECT_FALSE(e.handle_line(log_line('W', "09:01:02.000", "warning"), kT0));
  EXPECT_FALSE(e.handle_line("#NOLOG /x", kT0));
  EXPECT_FALSE(e.handle_line("#TG 1;0;x", kT0));
}

// Losing the link ends any replay and clears the calls on air. It keeps what was learnt: heard
// calls, the start-up room and health.
TEST(HotspotEngine, ReconnectionEndsTheReplayAndDropsLiveCalls) {
  HotspotEngine e = online_engine();
  e.handle_line("#CFG ysf_startup=UK-Fusion", kT0);
  e.handle_line("#HEALTH temp=45000 load=0.15 up=1 mem=2 disk=3", kT0);
  e.handle_line(dmr_header("09:00:01.000", 2, "M0ABC", "TG 2350"), kT0);
  e.handle_line(dmr_end("09:00:05.000", 2, "M0ABC", "TG 2350"), kT0);
  e.handle_line("#FILE /log", kT0);
  e.handle_line(dmr_header("09:00:06.000", 1, "G4XYZ", "TG 91"), kT0);

  // The third argument is the auth-failure flag, passed false here.
  e.set_link_state(LinkState::Offline, "Connection closed.", false);
  HotspotView v = e.snapshot(kT0);
  EXPECT_EQ(v.state, HotspotState::Offline);
  EXPECT_EQ(v.link_detail, "Connection closed.");
  EXPECT_TRUE(v.live.empty());
  EXPECT_EQ(v.heard.size(), 1u);
  EXPECT_EQ(v.room, "UK-Fusion");
  EXPECT_TRUE(v.health);
  // The `#FILE` line had started a replay, and the drop ends it. Without that, lines after a
  // reconnect would be taken as replay and never publish.
  EXPECT_FALSE(e.replaying);

  // Moving back to Connecting with no `#FILE` leaves the engine out of replay, so each odd line
  // below publishes.
  e.set_link_state(LinkState::Connecting, std::nullopt, false);
  EXPECT_TRUE(e.handle_line(log_line('M', "09:10:00.000", "odd"), kT0));
  EXPECT_TRUE(e.handle_line(log_line('M', "09:10:01.000", "odd again"), kT0));  // not replaying
}

// `parse_health` reads space-separated key=value pairs. Each field is kept only when its value
// parses and is in range, otherwise it stays nullopt.
TEST(HotspotEngine, HealthLine) {
  struct Case {
    const char* payload;
    PiHealth want;
  };
  // From the cases: 45000 gives 45.0 and 149999 gives 149.999, while -40 stays -40.0. 175 and -45
  // give nothing. A disk of 101 is rejected and 100 kept. A repeated temp whose later value is bad
  // leaves temp empty. "+5" is read as 5, while "12.5" for uptime and "x" for load are rejected.
  const Case cases[] = {
      {"temp=45000 load=0.15 up=123 mem=37 disk=101", {45.0f, 0.15f, 123, 37, std::nullopt}},
      {"temp=175 load= up= mem= disk=", {}},
      {"temp=-45", {}},
      {"temp=-40 disk=100 mem=0", {-40.0f, std::nullopt, std::nullopt, 0, 100}},
      {"temp=149999", {}},  // 149.999 degrees: kept
      {"temp=47200 temp=nan up=12.5 load=x mem=+5 bogus junk=", {std::nullopt, std::nullopt, std::nullopt, 5,
                                                                   std::nullopt}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    PiHealth got = parse_health(c.payload);
    // The 149.999 case is checked with a float tolerance rather than exact equality, so it skips
    // the generic comparison.
    if (std::string(c.payload) == "temp=149999") {
      ASSERT_TRUE(got.cpu_temp_c);
      EXPECT_FLOAT_EQ(*got.cpu_temp_c, 149.999f);
      continue;
    }
    EXPECT_EQ(got, c.want);
  }
  HotspotEngine e = online_engine();
  EXPECT_TRUE(e.handle_line("#HEALTH temp=45000 load=0.15 up=123 mem=37 disk=101", kT0));
  // A `#HEALTH` line with no payload still publishes and resets health to all-empty fields.
  EXPECT_TRUE(e.handle_line("#HEALTH", kT0));
  EXPECT_EQ(e.health, PiHealth{});
}

// The heard list keeps the 50 newest calls, newest first. The sequence counter keeps rising across
// evictions, so a client can tell new entries apart.
TEST(HotspotEngine, RingsAreBoundedAndSeqNeverRepeats) {
  HotspotEngine e = online_engine();
  for (int i = 0; i < 51; ++i) e.handle_line(dmr_end("10:00:00.000", 1, "M0ABC", "TG " + std::to_string(i)), kT0);
  ASSERT_EQ(e.heard.size(), 50u);
  // Fifty-one ends give seq 1 to 51. The oldest, seq 1 ("TG 0"), is evicted, which leaves 51 at
  // the front and 2 at the back.
  EXPECT_EQ(e.heard.front().seq, 51u);
  EXPECT_EQ(e.heard.front().target, "TG 50");
  EXPECT_EQ(e.heard.back().seq, 2u);
  // The same callsign and target as an earlier call still make a new entry, with the next sequence
  // number.
  e.handle_line(dmr_end("10:00:01.000", 1, "M0ABC", "TG 1"), kT0);
  EXPECT_EQ(e.heard.front().seq, 52u);
  EXPECT_EQ(e.snapshot(kT0).heard.size(), 50u);

  // Six unrecognised lines: the count keeps all six, but only the last five lines are kept, oldest
  // first.
  for (int i = 1; i <= 6; ++i) e.handle_line(log_line('M', "10:00:00.000", "odd " + std::to_string(i)), kT0);
  EXPECT_EQ(e.unrecognised_count, 6u);
  const HotspotView v = e.snapshot(kT0);
  ASSERT_EQ(v.last_unrecognised.size(), 5u);
  EXPECT_EQ(v.last_unrecognised.front(), log_line('M', "10:00:00.000", "odd 2"));
  EXPECT_EQ(v.last_unrecognised.back(), log_line('M', "10:00:00.000", "odd 6"));
  EXPECT_EQ(v.unrecognised, 6u);
}

// An end line on its own is enough to build a heard call from its statistics.
TEST(HotspotEngine, HeardCallFromAnEndLine) {
  HotspotEngine e = online_engine();
  // An end without a header still makes a heard call.
  EXPECT_TRUE(e.handle_line(
      dmr_end("10:00:07.250", 1, "2341234", "9990", "1.2 seconds, BER: 3.1%, RSSI: -47/-45/-52 dBm", true), kT0));
  ASSERT_EQ(e.heard.size(), 1u);
  const HeardCall& c = e.heard.front();
  EXPECT_EQ(c.seq, 1u);
  // The time is cut to whole seconds, so "10:00:07.250" becomes "10:00:07".
  EXPECT_EQ(c.time, "10:00:07");
  EXPECT_EQ(c.callsign, "2341234");
  EXPECT_TRUE(c.unresolved_id);
  // An all-digit callsign is marked as an unresolved id. A bare numeric destination is shown as a
  // private call.
  EXPECT_EQ(c.target, "Private 9990");
  EXPECT_EQ(c.mode, "DMR");
  EXPECT_EQ(c.origin, "rf");
  EXPECT_EQ(c.slot, 1);
  EXPECT_EQ(c.via, std::nullopt);
  EXPECT_FLOAT_EQ(c.duration_s, 1.2f);
  EXPECT_EQ(c.loss_pct, std::nullopt);
  EXPECT_EQ(c.ber_pct, 3.1f);
  // The RSSI triple is parsed from "-47/-45/-52 dBm". The line has no packet-loss figure, so
  // `loss_pct` stays nullopt.
  EXPECT_EQ(c.rssi_dbm, (std::array<std::int32_t, 3>{-47, -45, -52}));
  EXPECT_FALSE(c.fragment);
  EXPECT_FALSE(c.lost);
  EXPECT_EQ(c.target_name, std::nullopt);

  e.handle_line(dmr_header("10:01:00.000", 2, "M0ABC-12", "TG 91"), kT0);
  e.handle_line(log_line('M', "10:01:00.400",
                         "DMR Slot 2, network voice transmission lost from M0ABC-12 to TG 91, 0.4 seconds, "
                         "60% packet loss, BER: 0.0%"),
                kT0);
  // For a lost transmission the "-12" suffix is cut from the shown callsign but kept in
  // `raw_callsign`. The call is marked both lost and a fragment, with its 60% loss.
  const HeardCall& lost = e.heard.front();
  EXPECT_EQ(lost.callsign, "M0ABC");
  EXPECT_EQ(lost.raw_callsign, "M0ABC-12");
  EXPECT_FALSE(lost.unresolved_id);
  EXPECT_TRUE(lost.lost);
  EXPECT_TRUE(lost.fragment);
  EXPECT_EQ(lost.loss_pct, 60u);
}

TEST(HotspotEngine, NetworkDownCountsFailedLogins) {
  HotspotEngine e = online_engine();
  for (const char* t : {"11:58:00.000", "11:58:10.000", "11:58:20.000"}) EXPECT_TRUE(e.handle_line(login_failed(t), kT0));
  HotspotView v = e.snapshot(kT0);
  EXPECT_EQ(v.state, HotspotState::NetworkDown);
  ASSERT_TRUE(v.net_down);
  // `NetDown` keeps the time of the first failure in the run and how many followed, here 3.
  EXPECT_EQ(*v.net_down, (NetDown{"11:58:00", 3}));

  // A call on air wins over the failed login; an RF call leaves the failure standing.
  e.handle_line(dmr_header("11:59:00.000", 1, "M0ABC", "TG 91", true), kT0);
  v = e.snapshot(kT0);
  EXPECT_EQ(v.state, HotspotState::OnAir);
  EXPECT_TRUE(v.net_down);
  e.handle_line(dmr_end("11:59:02.000", 1, "M0ABC", "TG 91", "2.0 seconds, BER: 0.1%", true), kT0);
  EXPECT_EQ(e.snapshot(kT0).state, HotspotState::NetworkDown);

  // A network header clears it; after the call the hotspot is idle.
  e.handle_line(dmr_header("11:59:10.000", 2, "G4XYZ", "TG 2350"), kT0);
  v = e.snapshot(kT0);
  EXPECT_EQ(v.state, HotspotState::OnAir);
  EXPECT_EQ(v.net_down, std::nullopt);
  e.handle_line(dmr_end("11:59:12.000", 2, "G4XYZ", "TG 2350"), kT0);
  EXPECT_EQ(e.snapshot(kT0).state, HotspotState::Idle);

  // MMDVMHost starting again clears both.
  e.handle_line(login_failed("12:00:00.000"), kT0);
  e.handle_line(dmr_header("12:00:01.000", 1, "M0ABC", "TG 91", true), kT0);
  // This line clears both the active call and the network failure.
  e.handle_line(log_line('I', "12:00:02.000", "MMDVMHost-20240101_PS4 is running"), kT0);
  v = e.snapshot(kT0);
  EXPECT_TRUE(v.live.empty());
  EXPECT_EQ(v.net_down, std::nullopt);
}

TEST(HotspotEngine, ModeLines) {
  HotspotEngine e = online_engine();
  e.handle_line(log_line('M', "10:00:00.000", "Mode set to System Fusion"), kT0);
  EXPECT_EQ(e.mode, "System Fusion");
  e.handle_line(log_line('M', "10:00:00.000", "Mode set to POCSAG"), kT0);
  EXPECT_EQ(e.mode, "POCSAG");
  e.handle_line(dmr_header("10:00:01.000", 1, "M0ABC", "TG 91"), kT0);
  e.handle_line(log_line('M', "10:00:02.000", "Mode set to DMR"), kT0);
  // A mode change to DMR while a DMR call is active leaves the call in place.
  EXPECT_EQ(e.tracker.active.size(), 1u);
  e.handle_line(log_line('M', "10:00:03.000", "Mode set to Idle"), kT0);
  EXPECT_EQ(e.mode, "Idle");
  // Changing to Idle drops active calls without turning them into heard calls.
  EXPECT_TRUE(e.tracker.active.empty());
  EXPECT_TRUE(e.heard.empty());
}

// `parse_talkgroup_line` returns an id and a name, or nullopt when the row has no usable id or
// name.
TEST(HotspotEngine, TalkgroupRows) {
  using Row = std::optional<std::pair<std::uint32_t, std::string>>;
  struct Case {
    const char* row;
    Row want;
  };
  // The cases show a nonzero second field rejecting the row, while an empty one is skipped and a
  // non-numeric one is taken as the name. Separators may be ';', ',' or a tab. Quotes and white
  // space, including Unicode spaces, are trimmed. An id that does not fit is rejected.
  const Case cases[] = {
      {"91;0;World Wide;;", Row{{91, "World Wide"}}},
      {"  2350 ; 0 ; \" UK Wide \" ", Row{{2350, "UK Wide"}}},
      {"3100;1;USA", std::nullopt},
      {"3101;2;USA 2", std::nullopt},
      {"3102;0;", std::nullopt},
      {"3103;0;  \"\"  ", std::nullopt},
      {"3104;;Empty Second", Row{{3104, "Empty Second"}}},
      {"3105,Comma Name", Row{{3105, "Comma Name"}}},
      {"3106\tTab Name\tmore", Row{{3106, "Tab Name"}}},
      {"3107;X;Other Kind", Row{{3107, "X"}}},
      {"3108;;;", std::nullopt},
      {"3109", std::nullopt},
      {"# 91;0;Comment", std::nullopt},
      {"", std::nullopt},
      {"TG91;0;No Id", std::nullopt},
      {"99999999999;0;Too Big", std::nullopt},
      {"\t92;0;Tabbed\x0B", Row{{92, "Tabbed"}}},                        // ASCII white space at both ends
      {"93;0;Caf\xC3\xA9\xC2\xA0", Row{{93, "Caf\xC3\xA9"}}},            // a no-break space at the end
      {"\xE3\x80\x80" "94;0;\xC3\xA9t\xC3\xA9", Row{{94, "\xC3\xA9t\xC3\xA9"}}},  // ideographic space first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(parse_talkgroup_line(c.row), c.want);
  }
}

// A clock that counts its reads and tells kT0 plus one second per read.
int g_clock_reads = 0;
MonoInstant counted_clock() { return kT0 + std::chrono::seconds(++g_clock_reads); }

// `handle_line` also accepts a clock function. It is called only for lines that carry a time
// reading, so the instant pairs with the Pi time just read.
TEST(HotspotEngine, ClockIsReadOnlyForLinesThatNeedTheTime) {
  struct Case {
    std::string line;
    int reads;
  };
  const Case cases[] = {
      {"#TG 91;0;World Wide", 0},
      {"#CFG dmr_address=44.131.4.1", 0},
      {"#HB", 0},
      {"#DATE 2026-12-14 10:00:00.000", 1},
      {log_line('M', "10:00:01.000", "DMR Slot 2, received network voice header from M0ABC to TG 91"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    HotspotEngine e = online_engine();
    g_clock_reads = 0;
    // `counted_clock` returns kT0 + 1 s on its first call after the reset, and that becomes the
    // instant tied to the reading.
    e.handle_line(c.line, counted_clock);
    EXPECT_EQ(g_clock_reads, c.reads);
    if (c.reads > 0) {
      // The reading is tied to the instant the clock gave (kT0 + 1 s).
      EXPECT_EQ(*e.pi_time_ms(kT0 + std::chrono::seconds(3)) - *e.pi_time_ms(kT0 + std::chrono::seconds(1)), 2000);
      // Asking about an instant before the reading gives the reading itself, not an earlier time.
      EXPECT_EQ(e.pi_time_ms(kT0), e.pi_time_ms(kT0 + std::chrono::seconds(1)));
    }
  }
}

// `target_name` looks up DMR talkgroups in the table. For YSF it uses the linked room, falling
// back to the start-up room.
TEST(HotspotEngine, TargetNames) {
  HotspotEngine e = online_engine();
  e.handle_line("#TG 91;0;World Wide", kT0);
  e.handle_line("#TG 91;0;Worldwide", kT0);  // a later row replaces an earlier one
  e.handle_line("#TG 3100;1;Skipped", kT0);
  EXPECT_EQ(e.target_name("TG 91", TxMode::Dmr), "Worldwide");
  EXPECT_EQ(e.target_name("TG 3100", TxMode::Dmr), std::nullopt);
  EXPECT_EQ(e.target_name("Private 91", TxMode::Dmr), std::nullopt);

  EXPECT_EQ(e.target_name("DG-ID 0", TxMode::Ysf), std::nullopt);
  e.handle_line("#CFG ysf_startup=UK-Fusion", kT0);
  EXPECT_EQ(e.target_name("DG-ID 0", TxMode::Ysf), "UK-Fusion");
  // The room name is taken from the text after "Linked to", without the final full stop.
  e.handle_line("#YSFLINK M: 2026-12-14 10:00:00.000 Linked to America-Link.", kT0);
  EXPECT_EQ(e.target_name("DG-ID 7", TxMode::Ysf), "America-Link");
  EXPECT_EQ(e.snapshot(kT0).room, "America-Link");

  e.handle_line(log_line('M', "10:00:00.000", "YSF, received network data from F1ABC to DG-ID 0 at FCS00290"), kT0);
  EXPECT_EQ(e.snapshot(kT0).live.at(0).target_name, "America-Link");
  e.handle_line("#YSFLINK M: 2026-12-14 10:00:01.000 Unlinked", kT0);
  e.handle_line(log_line('M', "10:00:02.000",
                         "YSF, received network end of transmission from F1ABC to DG-ID 0, 2.0 seconds, 0% packet "
                         "loss, BER: 0.0%"),
                kT0);
  EXPECT_EQ(e.heard.front().target_name, "UK-Fusion");  // back to the start-up room
  // The "at ..." part of a YSF data line is kept as `via` on the call that the end line completes.
  EXPECT_EQ(e.heard.front().via, "FCS00290");
  e.handle_line(dmr_end("10:00:03.000", 1, "M0ABC", "TG 91"), kT0);
  EXPECT_EQ(e.heard.front().target_name, "Worldwide");

  // An empty room is shown as an empty room, not as the start-up room.
  e.ysf_room = "";
  EXPECT_EQ(e.snapshot(kT0).room, "");
  EXPECT_EQ(e.target_name("DG-ID 0", TxMode::Ysf), "");
}

// The network name needs a configured DMR address. With a matching host row, it comes from the
// row's first field.
TEST(HotspotEngine, NetworkNameInTheView) {
  HotspotEngine e = online_engine();
  e.handle_line("#DMRHOST BM_2341_UK 0000 44.131.4.1 s3cretPW 62031", kT0);
  HotspotView v = e.snapshot(kT0);
  EXPECT_EQ(v.network, std::nullopt);  // no address configured: no network, even with a row
  EXPECT_EQ(v.network_detail, std::nullopt);

  e.handle_line("#CFG dmr_address=44.131.4.1", kT0);
  v = e.snapshot(kT0);
  EXPECT_EQ(v.network, "BrandMeister");
  EXPECT_EQ(v.network_detail, "BM_2341_UK");
  EXPECT_EQ(v.dmr_address, "44.131.4.1");
  // The row's password stays out of the engine and the view.
  EXPECT_EQ(e.dmr_host_line, "BM_2341_UK");
  // Only the row's first field is stored, so the later fields, the password among them, never
  // reach the JSON.
  EXPECT_EQ(hotspot_view_json(v).find("s3cretPW"), std::string::npos);

  HotspotEngine f = online_engine();
  f.handle_line("#CFG dmr_address=10.1.2.3", kT0);
  EXPECT_EQ(f.snapshot(kT0).network, "10.1.2.3");  // an address without a row still names a network
  EXPECT_EQ(f.snapshot(kT0).network_detail, std::nullopt);
  // A "#DMRHOST" line without a row is a present, empty row: it names nothing.
  f.handle_line("#DMRHOST", kT0);
  EXPECT_EQ(f.dmr_host_line, "");
  EXPECT_EQ(f.snapshot(kT0).network, "10.1.2.3");
  f.handle_line("#DMRHOST My_Own_Master 0000 10.1.2.3 pw 62031", kT0);
  v = f.snapshot(kT0);
  // When no known network name applies, the row's first field is shown with its underscores turned
  // into spaces.
  EXPECT_EQ(v.network, "My Own Master");
  EXPECT_EQ(v.network_detail, "My_Own_Master");
}

TEST(HotspotEngine, ProtocolLineOddities) {
  HotspotEngine e = online_engine();
  EXPECT_FALSE(e.handle_line("#DATE not a time", kT0));
  // An unparseable `#DATE` neither publishes nor sets a clock reading.
  EXPECT_EQ(e.pi_time_ref.has_value(), false);
  EXPECT_FALSE(e.handle_line("# HB", kT0));  // no keyword
  EXPECT_FALSE(e.handle_line("#WHATEVER payload", kT0));
  EXPECT_FALSE(e.handle_line("#TG not a row", kT0));
  EXPECT_TRUE(e.talkgroups.empty());
  // A trailing "\r" or "\r\n" is stripped before the keyword is matched, so these lines act as
  // their bare forms.
  EXPECT_TRUE(e.handle_line("#LIVE\r", kT0));
  // This `#DATE` publishes because it sets a new Pi time.
  EXPECT_TRUE(e.handle_line("#DATE 2026-12-14 12:00:00.000\r\n", kT0));
  ASSERT_TRUE(e.pi_time_ref);
  EXPECT_EQ(e.pi_time_ref->reading.hour, 12);
}

TEST(HotspotEngine, InvalidUtf8IsRepairedBeforeItIsKept) {
  HotspotEngine e = online_engine();
  e.handle_line(log_line('M', "10:00:00.000", "odd \xff\xfe bytes"), kT0);
  ASSERT_EQ(e.unrecognised.size(), 1u);
  // Each invalid byte becomes one U+FFFD replacement character (three bytes), so stored lines are
  // valid UTF-8.
  EXPECT_EQ(e.unrecognised.back(), log_line('M', "10:00:00.000", "odd \xEF\xBF\xBD\xEF\xBF\xBD bytes"));
}

// One connection as the agent makes it: configuration, "#FILE", the last (up to 200) lines of the
// log, "#LIVE" and a status group.
void connect(HotspotEngine& e, const std::string& file, const std::vector<std::string>& log) {
  // The connection starts as Connecting without an auth failure, then gets the same fixed
  // configuration every time.
  e.set_link_state(LinkState::Connecting, std::nullopt, false);
  e.handle_line("#CFG dmr_address=44.131.4.1", kT0);
  e.handle_line("#TG 91;0;World Wide", kT0);
  e.handle_line("#FILE " + file, kT0);
  // Feeds only the last 200 lines, which is the tail a reconnecting agent replays.
  for (std::size_t i = log.size() > 200 ? log.size() - 200 : 0; i < log.size(); ++i) e.handle_line(log[i], kT0);
  e.handle_line("#LIVE", kT0);
  e.handle_line("#DATE 2026-12-14 09:01:00.000", kT0);
  e.handle_line("#HB", kT0);
}

// Heard callsigns in list order, newest first.
std::vector<std::string> callsigns(const std::vector<HeardCall>& heard) {
  std::vector<std::string> out;
  for (const HeardCall& c : heard) out.push_back(c.callsign);
  return out;
}
std::vector<std::string> live_callsigns(const HotspotView& v) {
  std::vector<std::string> out;
  for (const LiveCall& c : v.live) out.push_back(c.callsign);
  // Sorted, so the comparison does not depend on the order in which live calls are kept.
  std::sort(out.begin(), out.end());
  return out;
}

// A reconnect to the same file replays lines the engine already took in. Only those written while
// the link was down may change the state.
TEST(HotspotEngine, ReconnectionToTheSameLogCountsNothingTwice) {
  const std::string file = "/var/log/pi-star/MMDVM-2026-12-14.log";
  std::vector<std::string> log = {
      dmr_header("09:00:01.000", 2, "M0ABC", "TG 2350"),
      dmr_end("09:00:05.000", 2, "M0ABC", "TG 2350"),
      log_line('M', "09:00:06.000", "Something new from MMDVMHost"),
      login_failed("09:00:07.000"),
  };
  HotspotEngine e("shack", "Shack", "pi.local", false);
  // The first connection replays one header, one end, one odd line and one failed login.
  connect(e, file, log);
  // Live lines: two calls that are still on air when the link drops.
  for (const std::string& l : {dmr_header("09:00:10.000", 1, "G4XYZ", "TG 91", true),
                               log_line('M', "09:00:12.000", "YSF, received RF header from F1ABC to DG-ID 0")}) {
    log.push_back(l);
    e.handle_line(l, kT0);
  }
  ASSERT_EQ(live_callsigns(e.snapshot(kT0)), (std::vector<std::string>{"F1ABC", "G4XYZ"}));

  // Dropping the link empties the live list but keeps the history of the calls.
  e.set_link_state(LinkState::Offline, "Connection to the Pi dropped.", false);
  EXPECT_TRUE(e.snapshot(kT0).live.empty());
  // While the link is down: G4XYZ's call ends, the master refuses a login, a call starts.
  log.push_back(dmr_end("09:00:20.000", 1, "G4XYZ", "TG 91", "10.0 seconds, BER: 0.1%", true));
  log.push_back(login_failed("09:00:21.000"));
  log.push_back(dmr_header("09:00:30.000", 2, "2E0CCC", "TG 91", true));

  // Reconnecting twice shows that the replay counts nothing a second time, even when the log has
  // not grown.
  for (int reconnection = 1; reconnection <= 2; ++reconnection) {
    SCOPED_TRACE(reconnection);
    connect(e, file, log);
    const HotspotView v = e.snapshot(kT0);
    // The call that ended while the link was down is added once, with the 10-second duration from
    // its end line.
    EXPECT_EQ(callsigns(v.heard), (std::vector<std::string>{"G4XYZ", "M0ABC"}));
    EXPECT_FLOAT_EQ(v.heard.front().duration_s, 10.0f);
    EXPECT_EQ(v.unrecognised, 1u);
    ASSERT_TRUE(v.net_down);
    // Two failures in all: the first from the earlier connection and one written while down, with
    // the first's time kept.
    EXPECT_EQ(*v.net_down, (NetDown{"09:00:07", 2}));
    // The call still on air before the drop and the one that started while down are both live
    // after the replay.
    EXPECT_EQ(live_callsigns(v), (std::vector<std::string>{"2E0CCC", "F1ABC"}));
    EXPECT_EQ(v.state, HotspotState::OnAir);
    e.set_link_state(LinkState::Offline, "Connection to the Pi dropped.", false);
  }

  // A newer log file is replayed as new, even where its lines read like the old file's.
  connect(e, "/var/log/pi-star/MMDVM-2026-12-15.log", {log[0], log[1], log[2]});
  const HotspotView v = e.snapshot(kT0);
  // Every line of a newer file counts again: a second M0ABC call joins the earlier history, and
  // the odd line raises the count to two.
  EXPECT_EQ(callsigns(v.heard), (std::vector<std::string>{"M0ABC", "G4XYZ", "M0ABC"}));
  EXPECT_EQ(v.unrecognised, 2u);
  EXPECT_TRUE(v.live.empty());  // the new file's replay has no call on air
}

// On a first connection, a header replayed without its end is not shown live and does not become a
// heard call.
TEST(HotspotEngine, FirstConnectionStillShowsNoReplayedCallLive) {
  HotspotEngine e("shack", "Shack", "pi.local", false);
  connect(e, "/log/MMDVM-1.log", {dmr_header("09:00:01.000", 2, "M0ABC", "TG 2350")});
  EXPECT_TRUE(e.snapshot(kT0).live.empty());
  EXPECT_TRUE(e.heard.empty());
}

// The table holds at most `kTalkgroupsMax` ids and cuts names to `kTalkgroupNameMax` characters.
TEST(HotspotEngine, TalkgroupTableIsBounded) {
  HotspotEngine e = online_engine();
  const std::string long_name(300, 'x');
  for (std::uint32_t id = 1; id <= HotspotEngine::kTalkgroupsMax + 5; ++id) {
    e.handle_line("#TG " + std::to_string(id) + ";0;" + long_name, kT0);
  }
  // Ids are inserted from 1 upwards. Once the table is full, the five beyond the limit are not
  // stored.
  EXPECT_EQ(e.talkgroups.size(), HotspotEngine::kTalkgroupsMax);
  EXPECT_EQ(e.target_name("TG 1", TxMode::Dmr), std::string(HotspotEngine::kTalkgroupNameMax, 'x'));
  EXPECT_EQ(e.target_name("TG 40000", TxMode::Dmr), std::string(HotspotEngine::kTalkgroupNameMax, 'x'));
  // From these expectations the stored ids run from 1 to 40000, so 40001 is one of the ids left
  // out.
  EXPECT_EQ(e.target_name("TG 40001", TxMode::Dmr), std::nullopt);
  // A known id is still renamed when the table is full; names are cut at a character boundary.
  std::string accents;
  for (int i = 0; i < 100; ++i) accents += "\xC3\xA9";  // U+00E9
  e.handle_line("#TG 7;0;" + accents, kT0);
  std::string cut;
  for (std::size_t i = 0; i < HotspotEngine::kTalkgroupNameMax; ++i) cut += "\xC3\xA9";
  // Each "é" is two bytes, and the cut counts characters, so the result is exactly
  // `kTalkgroupNameMax` whole "é"s and no half character.
  EXPECT_EQ(e.target_name("TG 7", TxMode::Dmr), cut);
  EXPECT_EQ(e.talkgroups.size(), HotspotEngine::kTalkgroupsMax);
}

// ---- The Pi's clock and elapsed time -------------------------------------------------------

TEST(PiClock, EstimatesThePiTimeAndTheElapsedTime) {
  // The Pi time is estimated from the last reading plus the monotonic time passed since its
  // instant. Without a reading there is none.
  HotspotEngine e = online_engine();
  EXPECT_EQ(e.snapshot(kT0).pi_time, std::nullopt);
  e.handle_line(dmr_header("11:59:58.000", 1, "M0ABC", "TG 91"), kT0);
  // The header itself is a reading of the Pi's clock.
  EXPECT_EQ(e.snapshot(kT0 + milliseconds(1500)).live.at(0).elapsed_ms, 1500u);

  e.handle_line(dmr_header("12:00:05.000", 2, "G4XYZ", "TG 2350"), kT0);
  // The `#DATE` reading, 12:00:00 at kT0, replaces the one taken from the 11:59:58 header.
  EXPECT_TRUE(e.handle_line("#DATE 2026-12-14 12:00:00.000", kT0));

  const HotspotView v = e.snapshot(kT0 + milliseconds(2500));
  // 12:00:00 plus 2500 ms is 12:00:02.5, shown cut to whole seconds.
  EXPECT_EQ(v.pi_time, "12:00:02");
  ASSERT_EQ(v.live.size(), 2u);
  EXPECT_EQ(v.live[0].since, "11:59:58");
  // The elapsed time is the estimated Pi time minus the call's start: 12:00:02.5 − 11:59:58.0 =
  // 4500 ms.
  EXPECT_EQ(v.live[0].elapsed_ms, 4500u);
  EXPECT_EQ(v.live[1].elapsed_ms, 0u);  // logged after the estimated Pi time

  // An instant before the reading adds nothing; sub-millisecond parts are cut.
  EXPECT_EQ(e.pi_time_ms(kT0 - std::chrono::seconds(5)), e.pi_time_ms(kT0));
  EXPECT_EQ(*e.pi_time_ms(kT0 + std::chrono::microseconds(1999)) - *e.pi_time_ms(kT0), 1);
}

// Without a clock reading a call cannot be aged, so its elapsed time is 0 however much monotonic
// time has passed.
TEST(PiClock, WithoutAReadingElapsedIsZero) {
  HotspotEngine e = online_engine();
  // Pushes straight onto the tracker to get a call on air without any line that would give a
  // reading.
  e.tracker.active.push_back(ActiveTx{TxInfo{"M0ABC", std::nullopt, Target{}, 1, TxMode::Dmr, false},
                                      *LogTime::parse("2026-12-14 11:00:00.000")});
  const HotspotView v = e.snapshot(kT0 + std::chrono::hours(1));
  EXPECT_EQ(v.pi_time, std::nullopt);
  ASSERT_EQ(v.live.size(), 1u);
  EXPECT_EQ(v.live[0].elapsed_ms, 0u);
  // An active call still makes the state OnAir when no reading exists.
  EXPECT_EQ(v.state, HotspotState::OnAir);
}

// ---- hotspot_views and the ticker ----------------------------------------------------------

HotspotEngineRef make_engine(const std::string& id) {
  // Engines are held through shared state and reached through `->value`.
  return make_shared_state<HotspotEngine>(id, id, "host-" + id, false);
}

// `hotspot_views` builds one view per engine, in the given order, each with the same instant.
TEST(HotspotViews, OneViewPerEngineInOrder) {
  std::vector<HotspotEngineRef> engines = {make_engine("b"), make_engine("a"), make_engine("c")};
  engines[1]->value.handle_line("#DATE 2026-12-14 08:00:00.000", kT0);
  const std::vector<HotspotView> views = hotspot_views(engines, kT0 + std::chrono::seconds(61));
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0].id, "b");
  EXPECT_EQ(views[1].id, "a");
  EXPECT_EQ(views[1].pi_time, "08:01:01");
  EXPECT_EQ(views[2].id, "c");
  // An empty engine list gives an empty list of views.
  EXPECT_TRUE(hotspot_views({}, kT0).empty());
}

// Collects every view the ticker publishes, in order.
struct Published {
  std::vector<HotspotView> views;
  HotspotUpdateCallback callback() {
    // The callback keeps `this`, so the `Published` object must outlive every use of the callback.
    return HotspotUpdateCallback([this](HotspotView v) { views.push_back(std::move(v)); });
  }
};

// The ticker drops calls whose elapsed time is over 180000 ms. It publishes once per engine that
// changed and returns how many engines it published.
TEST(HotspotTicker, DropsACall180001MsOldAndPublishesOnce) {
  std::vector<HotspotEngineRef> engines = {make_engine("quiet"), make_engine("busy"), make_engine("no-clock")};
  HotspotEngine& busy = engines[1]->value;
  busy.handle_line("#LIVE", kT0);
  busy.handle_line(dmr_header("11:57:00.000", 1, "M0ABC", "TG 91"), kT0);
  busy.handle_line(dmr_header("11:57:00.001", 2, "G4XYZ", "TG 92"), kT0);
  busy.handle_line("#DATE 2026-12-14 12:00:00.000", kT0);
  engines[0]->value.handle_line("#DATE 2026-12-14 12:00:00.000", kT0);
  // An engine without a Pi time is never touched, however old its calls.
  engines[2]->value.tracker.active.push_back(
      ActiveTx{TxInfo{"OLD", std::nullopt, Target{}, 1, TxMode::Dmr, false}, LogTime{}});

  Published out;
  MonoInstant now = kT0;
  auto clock = [&] { return now; };

  // Exactly 180000 ms: stays.
  EXPECT_EQ(hotspot_tick(engines, out.callback(), clock), 0u);
  // 180001 ms: the first call goes, the other (180000 ms) stays; one publication.
  now = kT0 + milliseconds(1);
  // At kT0 + 1 ms the Pi time is 12:00:00.001. The call from 11:57:00.000 is 180001 ms old and
  // goes, while the one from 11:57:00.001 is exactly 180000 ms old and stays.
  EXPECT_EQ(hotspot_tick(engines, out.callback(), clock), 1u);
  ASSERT_EQ(out.views.size(), 1u);
  EXPECT_EQ(out.views[0].id, "busy");
  ASSERT_EQ(out.views[0].live.size(), 1u);
  EXPECT_EQ(out.views[0].live[0].callsign, "G4XYZ");
  // The published view reports the remaining call as exactly 180000 ms old and a Pi time of
  // "12:00:00" (cut from 12:00:00.001).
  EXPECT_EQ(out.views[0].live[0].elapsed_ms, 180000u);
  EXPECT_EQ(out.views[0].pi_time, "12:00:00");
  EXPECT_TRUE(busy.heard.empty());  // a dropped call is not a heard call
  // Nothing more to drop at the same instant.
  EXPECT_EQ(hotspot_tick(engines, out.callback(), clock), 0u);
  // The engine with no Pi time still holds its call.
  EXPECT_EQ(engines[2]->value.tracker.active.size(), 1u);

  now = kT0 + milliseconds(2);
  EXPECT_EQ(hotspot_tick(engines, out.callback(), clock), 1u);
  EXPECT_TRUE(out.views.back().live.empty());
  EXPECT_EQ(out.views.back().state, HotspotState::Idle);
}

// The ticker waits one period before each tick and ends when the wait returns false. The clock and
// wait are injected so the test can drive time.
TEST(HotspotTicker, WaitsOnePeriodBeforeEachTickAndStopsWithTheWait) {
  std::vector<HotspotEngineRef> engines = {make_engine("busy")};
  HotspotEngine& busy = engines[0]->value;
  busy.handle_line(dmr_header("11:57:00.000", 1, "M0ABC", "TG 91"), kT0);
  busy.handle_line(dmr_header("11:58:00.000", 2, "G4XYZ", "TG 92"), kT0);
  busy.handle_line("#DATE 2026-12-14 12:00:00.000", kT0);

  std::vector<std::string> events;
  StopFlag stop{false};
  MonoInstant now = kT0;
  WorkerClock clock;
  clock.now = [&] { return now; };
  int waits = 0;
  // The ticker must pass its own stop flag and the given period to each wait.
  clock.wait = [&](const StopFlag& flag, std::chrono::nanoseconds d) {
    EXPECT_EQ(&flag, &stop);
    EXPECT_EQ(d, std::chrono::seconds(1));
    events.push_back("wait");
    now += std::chrono::minutes(1);  // each period jumps a minute of the Pi's clock
    // The first three waits return true and the fourth false. From the headers 11:57 and 11:58 and
    // the reading 12:00, the ticks at 12:01 and 12:02 drop one call each, and the tick at 12:03
    // finds nothing.
    return ++waits <= 3;
  };
  HotspotUpdateCallback publish([&](HotspotView v) { events.push_back("publish " + std::to_string(v.live.size())); });
  hotspot_ticker(engines, stop, std::chrono::seconds(1), publish, clock);
  // The third tick drops nothing, so it publishes nothing, and the fourth wait's false ends the
  // loop with no tick after it.
  EXPECT_EQ(events, (std::vector<std::string>{"wait", "publish 1", "wait", "publish 0", "wait", "wait"}));
}

// With the default clock and the stop flag already set, the ticker returns without waiting the
// hour and never publishes.
TEST(HotspotTicker, RealClockEndsWhenStopped) {
  std::vector<HotspotEngineRef> engines = {make_engine("a")};
  StopFlag stop{true};
  int published = 0;
  hotspot_ticker(engines, stop, std::chrono::hours(1), HotspotUpdateCallback([&](HotspotView) { ++published; }));
  EXPECT_EQ(published, 0);
}

}  // namespace
}  // namespace harnwick
