#include "shell/pending_events.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace harnwick {
namespace {

struct Push {
  const char* name;
  const char* item;
  const char* payload;
};

std::vector<PendingEvent> events(std::initializer_list<Push> list) {
  std::vector<PendingEvent> out;
  for (const Push& p : list) out.push_back(PendingEvent{p.name, p.item, p.payload});
  return out;
}

// Only the newest event of one name and item waits, in the turn its item first got; different
// names or items never replace each other.
TEST(PendingEvents, KeepsTheNewestPerNameAndItemInTheTurnItFirstGot) {
  struct Case {
    const char* what;
    std::vector<PendingEvent> pushed;
    std::vector<PendingEvent> taken;
  };
  const Case cases[] = {
      {"a whole part: the newest view only",
       events({{"udp-update", "", "1"}, {"udp-update", "", "2"}, {"udp-update", "", "3"}}),
       events({{"udp-update", "", "3"}})},
      {"one hotspot's view never replaces another's",
       events({{"hotspot-update", "loft", "1"}, {"hotspot-update", "shed", "1"}, {"hotspot-update", "loft", "2"}}),
       events({{"hotspot-update", "loft", "2"}, {"hotspot-update", "shed", "1"}})},
      {"the same id under two names is two items",
       events({{"hotspot-update", "hf", "1"}, {"radio-update", "hf", "1"}, {"hotspot-update", "hf", "2"}}),
       events({{"hotspot-update", "hf", "2"}, {"radio-update", "hf", "1"}})},
      {"a replaced event keeps its place before later items",
       events({{"udp-update", "", "1"},
               {"mesh-update", "", "1"},
               {"radio-update", "rig", "1"},
               {"udp-update", "", "2"},
               {"mesh-update", "", "2"}}),
       events({{"udp-update", "", "2"}, {"mesh-update", "", "2"}, {"radio-update", "rig", "1"}})},
      {"a whole part and an item of another name with an empty id stay apart",
       events({{"udp-update", "", "1"}, {"hotspot-update", "", "1"}, {"ftm-update", "", "1"}}),
       events({{"udp-update", "", "1"}, {"hotspot-update", "", "1"}, {"ftm-update", "", "1"}})},
  };
  for (const Case& c : cases) {
    PendingEvents pending;
    for (const PendingEvent& e : c.pushed) pending.push(e.name, e.item, e.payload);
    EXPECT_EQ(pending.waiting(), c.taken.size()) << c.what;
    EXPECT_EQ(pending.take(), c.taken) << c.what;
    EXPECT_EQ(pending.waiting(), 0u) << c.what;
  }
}

TEST(PendingEvents, AFullLineDropsNewItemsButStillTakesNewerViewsOfWaitingOnes) {
  PendingEvents pending(2);
  pending.push("hotspot-update", "a", "a1");
  pending.push("hotspot-update", "b", "b1");
  EXPECT_FALSE(pending.push("hotspot-update", "c", "c1"));
  EXPECT_EQ(pending.dropped(), 1u);
  pending.push("hotspot-update", "a", "a2");
  EXPECT_EQ(pending.dropped(), 1u);
  EXPECT_EQ(pending.take(), events({{"hotspot-update", "a", "a2"}, {"hotspot-update", "b", "b1"}}));
  // Taken out, the line has room again.
  pending.push("hotspot-update", "c", "c2");
  EXPECT_EQ(pending.take(), events({{"hotspot-update", "c", "c2"}}));
}

// push() asks for a drain only when none is scheduled; a drain lasts until take() finds nothing,
// also across batches delivered while new events arrive.
TEST(PendingEvents, AsksForOneDrainAtATime) {
  PendingEvents pending;
  EXPECT_TRUE(pending.take().empty()) << "nothing waits at the start";
  EXPECT_TRUE(pending.push("udp-update", "", "1"));
  EXPECT_FALSE(pending.push("udp-update", "", "2")) << "a drain is scheduled already";
  EXPECT_FALSE(pending.push("mesh-update", "", "1"));
  EXPECT_EQ(pending.take().size(), 2u);
  EXPECT_FALSE(pending.push("udp-update", "", "3")) << "the drain has not ended: it takes again";
  EXPECT_EQ(pending.take(), events({{"udp-update", "", "3"}}));
  EXPECT_TRUE(pending.take().empty());  // ends the drain
  EXPECT_TRUE(pending.push("udp-update", "", "4")) << "a new drain is needed";
}

// Workers publish from many threads while the UI thread drains: each item's views arrive oldest
// to newest with none going back, the newest of every item arrives, and no more than one event
// per item ever waits. (Also run under ThreadSanitizer: scripts/test-tsan.)
TEST(PendingEvents, ManyPublishersAndOneDrainLoseNoItemsNewestView) {
  constexpr int kThreads = 4;
  constexpr int kViews = 20000;
  constexpr std::size_t kItems = 2 * kThreads + 1;  // per thread a hotspot and a radio; one whole part
  PendingEvents pending;
  std::mutex mutex;
  std::condition_variable wake;
  int drains_asked = 0;
  bool publishers_done = false;

  std::map<std::string, int> newest;  // the drain's thread only
  bool went_back = false;
  std::size_t largest_batch = 0;
  std::thread drain([&] {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return drains_asked > 0 || publishers_done; });
        if (drains_asked == 0) return;
        --drains_asked;
      }
      for (auto batch = pending.take(); !batch.empty(); batch = pending.take()) {
        largest_batch = std::max(largest_batch, batch.size());
        for (const PendingEvent& e : batch) {
          int& last = newest[e.name + "/" + e.item];
          const int view = std::stoi(e.payload);
          if (view <= last) went_back = true;
          last = view;
        }
      }
    }
  });
  std::vector<std::thread> publishers;
  for (int t = 0; t < kThreads; ++t) {
    publishers.emplace_back([&, t] {
      const std::string id = "h" + std::to_string(t);
      for (int i = 1; i <= kViews; ++i) {
        int asks = pending.push("hotspot-update", id, std::to_string(i));
        asks += pending.push("radio-update", id, std::to_string(i));
        if (t == 0) asks += pending.push("udp-update", "", std::to_string(i));
        if (asks > 0) {
          std::lock_guard lock(mutex);
          drains_asked += asks;
          wake.notify_one();
        }
      }
    });
  }
  for (auto& p : publishers) p.join();
  {
    std::lock_guard lock(mutex);
    publishers_done = true;
    wake.notify_one();
  }
  drain.join();

  EXPECT_FALSE(went_back);
  EXPECT_LE(largest_batch, kItems);
  ASSERT_EQ(newest.size(), kItems);
  for (const auto& [item, view] : newest) EXPECT_EQ(view, kViews) << item;
  EXPECT_EQ(pending.waiting(), 0u);
  EXPECT_EQ(pending.dropped(), 0u);
}

}  // namespace
}  // namespace harnwick
