// The drain's turns as the UI thread takes them: each "schedule" answer stands for one idle
// source the shell adds, so a count of them is the count of drains scheduled.
#include "shell/event_drain.h"

#include <gtest/gtest.h>

#include <string>

namespace harnwick {
namespace {

// A batch out with the page: further events schedule nothing until the page has answered the
// batch's last call, which schedules exactly one drain; that drain takes what came meanwhile.
TEST(EventDrain, OneDrainScheduledAndOneBatchOutAtATime) {
  EventDrain drain;
  EXPECT_TRUE(drain.push("udp-update", "", "1"));
  EXPECT_FALSE(drain.push("hotspot-update", "loft", "1")) << "a drain is scheduled already";
  ASSERT_EQ(drain.take().size(), 2u);
  const auto turn = drain.sent(2);

  int scheduled = 0;
  for (int i = 2; i <= 50; ++i) scheduled += drain.push("hotspot-update", "shed", std::to_string(i));
  scheduled += drain.push("udp-update", "", "2");
  EXPECT_EQ(scheduled, 0) << "events pushed while the batch is out";
  EXPECT_FALSE(drain.answered(turn)) << "one call is still unanswered";
  EXPECT_TRUE(drain.answered(turn)) << "the batch's last answer schedules the drain";
  EXPECT_FALSE(drain.answered(turn)) << "an answer too many schedules nothing";

  const auto next = drain.take();
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(next[0].payload, "50") << "only the newest of an item";
  const auto second = drain.sent(next.size());
  EXPECT_FALSE(drain.answered(second));
  EXPECT_TRUE(drain.answered(second));
  EXPECT_TRUE(drain.take().empty()) << "nothing waits: the drain ends";
  EXPECT_TRUE(drain.push("udp-update", "", "3")) << "the next event asks for a new drain";
}

// The page died with a batch out: reset() schedules one drain, so events go on, and the dead
// page's late answers neither schedule another drain nor count against the next batch.
TEST(EventDrain, AResetAfterTheWebProcessDiedForgetsItsAnswers) {
  EventDrain drain;
  ASSERT_TRUE(drain.push("udp-update", "", "1"));
  ASSERT_EQ(drain.take().size(), 1u);
  const auto lost = drain.sent(1);
  EXPECT_FALSE(drain.push("udp-update", "", "2")) << "the batch is out";

  EXPECT_TRUE(drain.reset()) << "no answer will come: the drain must be scheduled";
  EXPECT_FALSE(drain.reset()) << "a second reset: that drain is scheduled already";
  EXPECT_FALSE(drain.answered(lost)) << "a stale answer schedules nothing";

  ASSERT_EQ(drain.take().size(), 1u) << "the event that waited goes to the new page";
  const auto fresh = drain.sent(2);
  EXPECT_FALSE(drain.answered(lost)) << "a stale answer takes no call off the new batch";
  EXPECT_FALSE(drain.answered(fresh));
  EXPECT_TRUE(drain.answered(fresh));
  EXPECT_TRUE(drain.take().empty());
  EXPECT_TRUE(drain.push("udp-update", "", "3"));
}

// Without a batch out, a reset schedules nothing: either a drain is scheduled already or the
// drain has ended and the next push asks for one.
TEST(EventDrain, AResetWithoutABatchOutSchedulesNothing) {
  EventDrain drain;
  EXPECT_FALSE(drain.reset()) << "nothing ever sent";
  ASSERT_TRUE(drain.push("udp-update", "", "1"));
  EXPECT_FALSE(drain.reset()) << "the scheduled drain still runs";
  EXPECT_FALSE(drain.push("udp-update", "", "2"));
  ASSERT_EQ(drain.take().size(), 1u);
  EXPECT_TRUE(drain.take().empty());
  EXPECT_FALSE(drain.reset()) << "the drain has ended";
  EXPECT_TRUE(drain.push("udp-update", "", "3"));
}

}  // namespace
}  // namespace harnwick
