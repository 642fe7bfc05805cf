/*
 * Tests the demo feed. A Feed runs run_demo_meshcore with a clock whose time is fixed at kNow and
 * whose wait records each duration instead of sleeping, and it keeps every view that is published.
 * The first test checks the demo radio's settings, nodes and growing message list. The second
 * starts with the stop flag already set. The third checks how demo_key_prefix turns a name into a
 * key prefix.
 */
#include "hotspot-link/meshcore/demo_meshcore.h"

#include <gtest/gtest.h>

#include <vector>

namespace harnwick {
namespace {

constexpr std::uint64_t kNow = 1'800'000'000;  // 2027-01-15 08:00:00 UTC

struct Feed {
  std::vector<MeshcoreView> views;
  std::vector<std::chrono::nanoseconds> waits;
  // The second argument true makes the view configured even without a host, which the demo radio
  // needs.
  SharedMeshState state = make_shared_state<MeshState>(MeshState::initial(std::nullopt, true));

  // Runs the feed until it has waited `rounds` times.
  void run(int rounds, double speed) {
    StopFlag stop{false};
    DemoMeshcoreClock clock{[] { return kNow; },
                            [&](const StopFlag&, std::chrono::nanoseconds d) {
                              // The wait returns true while fewer than `rounds` waits have been
                              // recorded. With rounds 3, the first two waits go on and the third
                              // ends the feed, so three views and three waits are seen.
                              waits.push_back(d);
                              return static_cast<int>(waits.size()) < rounds;
                            }};
    run_demo_meshcore(state, MeshcoreUpdateCallback([&](MeshcoreView v) { views.push_back(std::move(v)); }), stop,
                      clock, speed);
  }
};

TEST(DemoMeshcore, FirstPublicationsShowTheDemoRadio) {
  Feed feed;
  feed.run(3, 4.0);
  ASSERT_EQ(feed.views.size(), 3u);
  // At speed 4.0 every wait the feed asks for is 5 s.
  EXPECT_EQ(feed.waits, std::vector<std::chrono::nanoseconds>(3, std::chrono::seconds(5)));

  const MeshcoreView& v = feed.views[0];
  EXPECT_TRUE(v.configured);
  EXPECT_TRUE(v.demo);
  EXPECT_EQ(v.host, std::nullopt);
  EXPECT_EQ(v.link, LinkState::Online);
  EXPECT_EQ(v.node_name, "GM4QXZ Home");
  EXPECT_EQ(v.freq_mhz, 869.618);
  EXPECT_EQ(v.bw_khz, 62.5);
  EXPECT_EQ(v.sf, 8);
  EXPECT_EQ(v.battery_mv, 4070);
  EXPECT_EQ(v.contacts, 7u);
  EXPECT_EQ(v.repeaters, 3u);
  EXPECT_EQ(v.companions, 2u);
  const std::vector<MeshNode> nodes = {
      {"Feorin T114", "companion", 40},   {"Brackenholt Hill", "repeater", 120}, {"Thornlea Rpt", "repeater", 600},
      {"Orv M7QZX", "companion", 900},    {"Ravensfold Room", "room", 3000},     {"Harrowfell", "repeater", 5400},
      {"Merrowby Sensor", "sensor", 7200}};
  EXPECT_EQ(v.nodes, nodes);
  ASSERT_EQ(v.messages.size(), 1u);
  EXPECT_EQ(v.messages[0], (MeshMessage{1, "08:00", "Orv M7QZX", true, "Morning all, anyone on the hill?", 9.5f}));

  // Messages are listed newest first: by the third view, seq 3 is at index 0 and seq 2 is at index
  // 1.
  const MeshcoreView& last = feed.views[2];
  ASSERT_EQ(last.messages.size(), 3u);
  EXPECT_EQ(last.messages[0], (MeshMessage{3, "08:00", "Brackenholt Hill", true, "Repeater up, 3 hops to Ravensfold", -2.5f}));
  EXPECT_EQ(last.messages[1], (MeshMessage{2, "08:00", "Channel 0", false, "Feorin T114: check in from the garden", 6.0f}));
}

TEST(DemoMeshcore, StopsAtItsWaitAndPublishesNothingMore) {
  auto state = make_shared_state<MeshState>(MeshState::initial(std::nullopt, true));
  // The stop is already set, so the feed publishes its first view and ends at its first wait. The
  // default clock and speed are used.
  StopFlag stop{true};
  int published = 0;
  run_demo_meshcore(state, MeshcoreUpdateCallback([&](MeshcoreView) { ++published; }), stop);
  EXPECT_EQ(published, 1);
  // The state is shared, so its mutex is held while value is read.
  std::lock_guard lock(state->mutex);
  EXPECT_EQ(state->value.messages.size(), 1u);
}

TEST(DemoMeshcore, KeyPrefixIsTheNameStart) {
  EXPECT_EQ(demo_key_prefix("Orv M7QZX"), (KeyPrefix{'O', 'r', 'v', ' ', 'M', '7'}));
  // A name shorter than six bytes is padded with zero bytes.
  EXPECT_EQ(demo_key_prefix("Ab"), (KeyPrefix{'A', 'b', 0, 0, 0, 0}));
}

}  // namespace
}  // namespace harnwick
