/*
 * Tests UdpState. apply takes decode, clear, status and other messages stamped with a monotonic
 * instant, and its result says whether the change is worth publishing. snapshot turns the state
 * into a UdpView for a given instant, and udp_view_json renders that view. The tests cover the
 * bounded newest-first decode list, time-of-day text, the staleness rule that udp_tick publishes
 * on, and how a delta time stored as a float is written.
 */
#include "hotspot-link/decodes/udp_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "hotspot-link/decodes/udp_listener.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;

// Only differences from this instant matter, so the default-constructed value serves as the
// origin.
const MonoInstant t0{};

// Fills the fields the tests do not care about with fixed values; time_ms defaults to midnight.
WsjtxDecode decode(std::string message, std::uint32_t time_ms = 0) {
  return WsjtxDecode{"WSJT-X", "~", std::move(message), time_ms, -10, 0.5, 1200};
}

TEST(UdpState, KeepsTheNewest60WithRisingSequenceNumbers) {
  UdpState s;
  // Every decode is worth publishing, including the 61st, which pushes the oldest out.
  for (int i = 1; i <= 61; ++i) EXPECT_TRUE(s.apply(decode("CQ " + std::to_string(i)), t0));
  ASSERT_EQ(s.decodes.size(), 60u);
  // The list is newest first, so seq 61 is at the front and seq 1 has been dropped, leaving seq 2
  // at the back.
  EXPECT_EQ(s.decodes.front().seq, 61u);
  EXPECT_EQ(s.decodes.front().message, "CQ 61");
  EXPECT_EQ(s.decodes.back().seq, 2u);
  // The program name is taken from the decodes themselves.
  EXPECT_EQ(s.program, "WSJT-X");

  EXPECT_TRUE(s.apply(WsjtxClear{}, t0 + 1s));
  EXPECT_TRUE(s.decodes.empty());
  s.apply(decode("CQ again"), t0 + 2s);
  ASSERT_EQ(s.decodes.size(), 1u);
  // A clear empties the list but does not reset the counter, so numbering goes on from 61.
  EXPECT_EQ(s.decodes.front().seq, 62u);
}

TEST(UdpState, TimeOfDay) {
  struct {
    std::uint32_t ms;
    const char* text;
  } cases[] = {{86399999, "23:59:59"}, {3723000, "01:02:03"}, {90000000, "01:00:00"}, {0, "00:00:00"},
               {999, "00:00:00"},      {0xFFFFFFFF, "17:02:47"}};
  // 90000000 ms is 25 h and wraps to 01:00:00. 999 ms is cut down to 00:00:00, not rounded up.
  // 0xFFFFFFFF ms is 4294967 s, which is 61367 s past a whole day, i.e. 17:02:47.
  for (const auto& c : cases) EXPECT_EQ(time_of_day_text(c.ms), c.text) << c.ms;
}

TEST(UdpState, StatusSetsDialModeAndTransmit) {
  UdpState s;
  EXPECT_TRUE(s.apply(WsjtxStatus{"JTDX", 14074000, "FT8", true}, t0));
  UdpView v = s.snapshot(t0);
  EXPECT_EQ(v.dial_hz, 14074000u);
  // The band is derived from the dial frequency: 14074000 Hz falls in 20m.
  EXPECT_EQ(v.band, "20m");
  EXPECT_EQ(v.mode, "FT8");
  EXPECT_EQ(v.program, "JTDX");
  EXPECT_TRUE(v.transmitting);

  // A zero dial frequency and an empty mode leave those view fields unset rather than zero or
  // empty.
  EXPECT_TRUE(s.apply(WsjtxStatus{"JTDX", 0, "", false}, t0));
  v = s.snapshot(t0);
  EXPECT_FALSE(v.dial_hz);
  EXPECT_FALSE(v.band);
  EXPECT_FALSE(v.mode);
  EXPECT_FALSE(v.transmitting);
}

TEST(UdpState, OtherPublishesNothingButRefreshesTheLastDatagram) {
  UdpState s;
  s.apply(WsjtxStatus{"W", 7074000, "FT8", false}, t0);
  EXPECT_FALSE(s.snapshot(t0 + 45s).stale);
  // The view goes stale only once strictly more than 45 s have passed since the last datagram.
  EXPECT_TRUE(s.snapshot(t0 + 45s + 1ms).stale);
  // An Other message has nothing to show, but it still counts as a datagram for staleness.
  EXPECT_FALSE(s.apply(WsjtxOther{}, t0 + 50s));
  EXPECT_FALSE(s.snapshot(t0 + 50s).stale);
  // Staleness does not depend on the link.
  s.link = LinkState::Offline;
  // 96 s is 46 s after the Other message at 50 s, so this is just past the limit.
  EXPECT_TRUE(s.snapshot(t0 + 96s).stale);
  // With no datagram ever received, the view is never stale.
  EXPECT_FALSE(UdpState{}.snapshot(t0 + 1h).stale);
}

TEST(UdpState, TickPublishesOnEveryChangeOfStaleness) {
  auto state = make_shared_state<UdpState>();
  state->value.apply(WsjtxStatus{"W", 7074000, "FT8", false}, t0);
  std::vector<UdpView> views;
  UdpUpdateCallback cb([&](UdpView v) { views.push_back(std::move(v)); });
  // Holds the staleness that udp_tick last saw; the tick publishes only when it changes.
  bool last = false;
  udp_tick(state, cb, t0 + 44s, last);
  EXPECT_TRUE(views.empty());
  // 46 s is past the 45 s limit, so the state turns stale and one view is published.
  udp_tick(state, cb, t0 + 46s, last);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_TRUE(views[0].stale);
  // Still stale, so nothing new is published.
  udp_tick(state, cb, t0 + 48s, last);
  EXPECT_EQ(views.size(), 1u);
  state->value.apply(WsjtxOther{}, t0 + 49s);  // a heartbeat: fresh at the next tick
  udp_tick(state, cb, t0 + 50s, last);
  ASSERT_EQ(views.size(), 2u);
  EXPECT_FALSE(views[1].stale);
}

TEST(UdpViewJson, DefaultAndFilledViews) {
  UdpState empty;
  // The default view has every optional field null, the link "connecting" and an empty decode
  // list.
  EXPECT_EQ(udp_view_json(empty.snapshot(t0)),
            R"({"configured":false,"host":null,"port":null,"link":"connecting","linkDetail":null,"program":null,)"
            R"("mode":null,"dialHz":null,"band":null,"transmitting":false,"stale":false,"decodes":[],"demo":false})");

  UdpState s;
  s.host = "239.255.0.1";
  s.port = 2237;
  s.link = LinkState::Online;
  s.apply(WsjtxStatus{"WSJT-X", 14074000, "FT8", false}, t0);
  s.apply(WsjtxDecode{"WSJT-X", "~", "CQ \"DX\"\tK1ABC\x1b", 45000000, -11, 0.2, 800}, t0);
  // A NaN delta time is written as null, and the largest 32-bit df survives unchanged.
  s.apply(WsjtxDecode{"WSJT-X", "~", "K1ABC G4ABC -07", 45015000, 3, std::nan(""), 4294967295u}, t0);
  // The decodes come newest first: 45015000 ms is 12:30:15 and 45000000 ms is 12:30:00.
  EXPECT_EQ(udp_view_json(s.snapshot(t0)),
            R"({"configured":true,"host":"239.255.0.1","port":2237,"link":"online","linkDetail":null,)"
            R"("program":"WSJT-X","mode":"FT8","dialHz":14074000,"band":"20m","transmitting":false,"stale":false,)"
            R"("decodes":[{"seq":2,"time":"12:30:15","snr":3,"dt":null,"df":4294967295,"mode":"~",)"
            R"("message":"K1ABC G4ABC -07"},{"seq":1,"time":"12:30:00","snr":-11,"dt":0.2,"df":800,"mode":"~",)"
            R"("message":"CQ \"DX\"\tK1ABC\u001b"}],"demo":false})");
}

TEST(UdpViewJson, DeltaTimeBeyondFloatRangeIsWrittenNull) {
  UdpState s;
  // push_decode adds a decode directly, without the rest of what apply does.
  s.push_decode(WsjtxDecode{"W", "~", "x", 0, 0, 1e300, 0});
  s.push_decode(WsjtxDecode{"W", "~", "y", 0, 0, -1e300, 0});
  s.push_decode(WsjtxDecode{"W", "~", "z", 0, 0, std::numeric_limits<double>::infinity(), 0});
  // dt is kept as a float, so a double beyond the float range becomes infinity on storing.
  for (const auto& d : s.decodes) EXPECT_TRUE(std::isinf(d.dt));
  const std::string json = udp_view_json(s.snapshot(t0));
  std::size_t nulls = 0;
  // Counts every occurrence of a null dt; each of the three infinite values must give one.
  for (std::size_t at = json.find(R"("dt":null)"); at != std::string::npos; at = json.find(R"("dt":null)", at + 1)) ++nulls;
  EXPECT_EQ(nulls, 3u);
}

TEST(UdpViewJson, DeltaTimeJustBeyondTheLargestFloatRoundsToIt) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const double half_step_past_max = 0x1.ffffffp+127;  // a tie: rounds to 2^128, an infinity
  const struct {
    double dt;
    float stored;
  } cases[] = {
      {double(kMax), kMax},
      {std::nextafter(double(kMax), 1e300), kMax},
      {std::nextafter(half_step_past_max, 0.0), kMax},
      {half_step_past_max, kInf},
      {-std::nextafter(half_step_past_max, 0.0), -kMax},
      {-half_step_past_max, -kInf},
  };
  // The double-to-float conversion rounds to nearest: anything below the halfway point past the
  // largest float stays at the largest float, on either sign.
  for (const auto& c : cases) {
    UdpState s;
    s.push_decode(WsjtxDecode{"W", "~", "x", 0, 0, c.dt, 0});
    EXPECT_EQ(s.decodes.front().dt, c.stored) << c.dt;
  }
  UdpState s;
  s.push_decode(WsjtxDecode{"W", "~", "x", 0, 0, std::nextafter(half_step_past_max, 0.0), 0});
  // The largest float is written in its shortest form that reads back to the same float.
  EXPECT_NE(udp_view_json(s.snapshot(t0)).find(R"("dt":3.4028235e+38)"), std::string::npos);
}

}  // namespace
}  // namespace harnwick
