/*
 * Runs the demo decode feed on an injected clock whose wait records each requested interval and
 * reports a stop after a set count. The feed therefore runs on the test thread and ends without
 * sleeping. The tests check the contents of the published views, the interval divided by the
 * speed, and that demo mode starts the feed in place of a socket.
 */
#include "hotspot-link/decodes/demo_decodes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "hotspot-link/decodes/udp_listener.h"
#include "loopback_udp.h"
#include "view_log.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;

// Plays the feed for `decodes` decodes with waits recorded, never slept.
std::vector<UdpView> play(std::size_t decodes, double speed, std::vector<std::chrono::nanoseconds>& waits) {
  auto state = make_shared_state<UdpState>();
  state->value.demo = true;
  std::vector<UdpView> views;
  StopFlag stop{false};
  const WorkerClock clock{[] { return std::chrono::steady_clock::now(); },
                          [&](const StopFlag&, std::chrono::nanoseconds d) {
                            waits.push_back(d);
                            // Returning false at the `decodes`-th wait ends the feed. One view is
                            // published before each wait, so play(61) yields 61 views.
                            return waits.size() < decodes;
                          }};
  run_demo_decodes(state, UdpUpdateCallback([&](UdpView v) { views.push_back(std::move(v)); }), stop, speed, clock);
  return views;
}

TEST(DemoDecodes, PublishesADecodeEveryThreeSeconds) {
  std::vector<std::chrono::nanoseconds> waits;
  const auto views = play(61, 1.0, waits);
  ASSERT_EQ(views.size(), 61u);
  EXPECT_EQ(waits.front(), 3s);

  const UdpView& first = views[0];
  EXPECT_EQ(first.link, LinkState::Online);
  EXPECT_EQ(first.program, "Demo decoder");
  EXPECT_EQ(first.dial_hz, 14074000u);
  EXPECT_EQ(first.mode, "FT8");
  EXPECT_FALSE(first.transmitting);
  ASSERT_EQ(first.decodes.size(), 1u);
  EXPECT_EQ(first.decodes[0], (DecodeEntry{1, "12:30:00", -11, 0.2f, 800, "~", "CQ DX G4ABC IO83"}));

  const DecodeEntry& ninth = views[8].decodes.front();
  EXPECT_EQ(ninth.message, "CQ DX G4ABC IO83");
  EXPECT_EQ(ninth.time, "12:32:00");
  EXPECT_EQ(ninth.df, 1896u);
  EXPECT_EQ(views[6].decodes.front(), (DecodeEntry{7, "12:31:30", -2, 0.2f, 1622, "~", "DL1TEST ON4DEMO RR73"}));

  // 61 decodes go into a list capped at 60. It keeps the newest first, so the front is seq 61 and
  // seq 1 has dropped out.
  EXPECT_EQ(views.back().decodes.size(), 60u);  // three minutes fill the list
  EXPECT_EQ(views.back().decodes.front().seq, 61u);
}

TEST(DemoDecodes, SpeedDividesTheInterval) {
  std::vector<std::chrono::nanoseconds> waits;
  play(2, 100.0, waits);
  // 3 s / 100 = 30 ms; play(2) stops at the second wait, recording two.
  EXPECT_EQ(waits, (std::vector<std::chrono::nanoseconds>{30ms, 30ms}));
}

TEST(DemoDecodes, DemoModeRunsTheFeedInsteadOfASocket) {
  ViewLog<UdpView> log;
  auto worker = start_udp_listener(UdpConfig{"127.0.0.1", 2237}, true, log.callback());
  // One thread more than the lone ticker of an unconfigured listener.
  EXPECT_EQ(worker->threads.size(), 2u);
  ASSERT_TRUE(wait_until([&] { return !udp_view(*worker).decodes.empty(); }));
  worker->stop();
  const UdpView v = udp_view(*worker);
  EXPECT_TRUE(v.demo);
  EXPECT_TRUE(v.configured);
  const auto views = log.views();
  ASSERT_FALSE(views.empty());
  EXPECT_TRUE(views.front().demo);
}

}  // namespace
}  // namespace harnwick
