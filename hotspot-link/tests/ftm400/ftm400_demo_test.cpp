/*
 * Tests the demo FTM400 feed. The canned GGA and RMC sentences must parse with a fix.
 * `run_demo_ftm400`, driven by an injected `WorkerClock`, publishes one view per APRS line and
 * waits between lines for a pause divided by the speed. The stop flag ends the feed without a
 * further publish. `start_ftm400` in demo mode runs the feed in place of the serial reader.
 */
#include "hotspot-link/ftm400/demo_ftm400.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "hotspot-link/ftm400/ftm400_reader.h"
#include "hotspot-link/ftm400/nmea.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

TEST(DemoFtm400, TheCannedSentencesCarryTheirChecksums) {
  for (std::string_view line : {kDemoGga, kDemoRmc}) {
    GpsFix f;
    // `parse_nmea` returns false on a bad checksum, so this pins the constants to their own
    // checksums.
    EXPECT_TRUE(parse_nmea(line, f)) << line;
    EXPECT_TRUE(f.fix) << line;
  }
}

TEST(DemoFtm400, FeedsAPositionAndTheStationsInTurn) {
  auto state = make_shared_state<Ftm400State>(std::nullopt, true);
  std::vector<Ftm400View> views;
  std::vector<nanoseconds> pauses;
  MonoInstant now = MonoInstant{} + 1h;
  StopFlag stop{false};
  // The fake clock never sleeps. Each wait records the asked pause and moves `now` forward by it,
  // and the fifth wait returns false, which ends the feed. With one publish before every wait,
  // that gives exactly five views.
  WorkerClock clock{[&] { return now; },
                    [&](const StopFlag&, nanoseconds d) {
                      pauses.push_back(d);
                      now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(d);
                      return pauses.size() < 5;
                    }};
  run_demo_ftm400(state, Ftm400UpdateCallback([&](Ftm400View v) { views.push_back(std::move(v)); }), stop, 4.0,
                  clock);

  ASSERT_EQ(views.size(), 5u);  // nothing before the first APRS line
  // Each pause is the demo's 12 s between lines divided by the speed of 4.0, giving 3 s, and the
  // assertion checks all five are equal.
  EXPECT_EQ(pauses, std::vector<nanoseconds>(5, nanoseconds(3s)));  // 12 s at speed 4

  const Ftm400View& first = views[0];
  EXPECT_TRUE(first.configured);
  EXPECT_TRUE(first.demo);
  EXPECT_EQ(first.link, LinkState::Online);
  EXPECT_FALSE(first.quiet);
  EXPECT_EQ(first.lines, 3u);
  ASSERT_TRUE(first.gps);
  EXPECT_TRUE(first.gps->fix);
  EXPECT_EQ(first.gps->sats, std::optional<std::uint8_t>(9));
  EXPECT_EQ(first.gps->alt_m, std::optional<double>(62.0));
  EXPECT_EQ(first.gps->utc, std::optional<std::string>("22:59:00"));
  EXPECT_EQ(first.gps->grid, std::optional<std::string>("IO92AW"));
  ASSERT_TRUE(first.gps->speed_kmh);
  // The speed is read from the RMC sentence in knots and converted at 1.852 km/h per knot, so 0.2
  // knots becomes 0.3704 km/h.
  EXPECT_NEAR(*first.gps->speed_kmh, 0.2 * 1.852, 1e-12);

  const Ftm400View& last = views[4];
  ASSERT_EQ(last.heard.size(), 5u);
  const std::vector<std::string> calls = {"GM7ABC-9", "M0TEST-1", "ZO7ZU", "G4DEMO-7", "GM7ABC-9"};
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const AprsEntry& e = last.heard[i];
    EXPECT_EQ(e.call, calls[i]);
    // `heard` is newest first: index 0 carries sequence number 5, index 4 carries 1, and the first
    // station heard appears again at the top.
    EXPECT_EQ(e.seq, 5u - i);
    // Distance and bearing from the GPS fix exist only for position entries; message and other
    // entries carry neither.
    EXPECT_EQ(e.distance_km.has_value(), e.kind == "position") << e.call;
    EXPECT_EQ(e.bearing_deg.has_value(), e.kind == "position") << e.call;
  }
  EXPECT_EQ(last.heard[1].kind, "message");
  EXPECT_EQ(last.heard[1].text, "Hello from the Meadows");
  EXPECT_EQ(last.heard[2].text, "Brackenholt digi");
  EXPECT_EQ(last.heard[0].text, "Mobile on the bypass");
  EXPECT_TRUE(last.unrecognised.empty());
}

TEST(DemoFtm400, AStopDuringTheWaitEndsTheFeedWithoutAnotherPublish) {
  auto state = make_shared_state<Ftm400State>(std::nullopt, true);
  int published = 0;
  StopFlag stop{false};
  // A real clock, but the wait sets the stop flag and then reports it. The first wait therefore
  // returns false right after the first publish, and the count must stay at 1.
  WorkerClock clock{[] { return std::chrono::steady_clock::now(); },
                    [&](const StopFlag& s, nanoseconds) {
                      stop.store(true);
                      return !s.load();
                    }};
  run_demo_ftm400(state, Ftm400UpdateCallback([&](Ftm400View) { ++published; }), stop, 1.0, clock);
  EXPECT_EQ(published, 1);
}

TEST(DemoFtm400, TheDemoWorkerPublishesAtOnceAndStops) {
  std::mutex m;
  std::vector<Ftm400View> views;
  auto worker = start_ftm400(FtmConfig{"COM3", 9600}, true,
                             Ftm400UpdateCallback([&](Ftm400View v) {
                               std::lock_guard lock(m);
                               views.push_back(std::move(v));
                             }));
  // In demo mode the worker's second thread runs the feed rather than reading the configured port.
  ASSERT_EQ(worker->threads.size(), 2u);  // the demo feed replaces the reader
  // The first publish happens before the feed's first wait, so it is there once the view shows it.
  for (int i = 0; i < 3000 && ftm400_view(*worker).heard.empty(); ++i) std::this_thread::sleep_for(10ms);
  worker->stop();
  std::lock_guard lock(m);
  ASSERT_FALSE(views.empty());
  EXPECT_TRUE(views[0].demo);
  EXPECT_EQ(views[0].port, std::optional<std::string>("COM3"));
  EXPECT_EQ(views[0].heard.at(0).call, "GM7ABC-9");
}

}  // namespace
}  // namespace harnwick
