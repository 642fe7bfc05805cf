/*
 * Checks the shell's pieces. A Reply answers once across copies and threads and fails when
 * dropped. spawn_call turns a work's outcome, exception or cancellation into one answer. A growing
 * pool adds threads for blocked tasks, and the state registry matches by exact name and type.
 * AppHandle swallows delivery failures, and the fake shell answers not-found for declined names.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>

#include "fake_shell.h"
#include "shell/shell_services.h"

namespace harnwick {
namespace {

// Gathers every delivered outcome under a mutex, since replies may arrive from pool threads. all()
// returns a copy so callers read it without holding the lock.
struct Collected {
  std::mutex mutex;
  std::vector<CallOutcome> outcomes;
  Reply::Deliver deliver() {
    return [this](CallOutcome o) {
      std::lock_guard lock(mutex);
      outcomes.push_back(std::move(o));
    };
  }
  std::vector<CallOutcome> all() {
    std::lock_guard lock(mutex);
    return outcomes;
  }
};

TEST(Reply, AnswersOnceAcrossCopiesAndThreads) {
  Collected c;
  {
    Reply reply(c.deliver());
    std::vector<std::thread> threads;
    std::atomic<int> won{0};
    for (int i = 0; i < 8; ++i) {
      // Each thread captures its own copy of the Reply. All copies share one channel, so only one
      // of the eight resolves wins.
      threads.emplace_back([reply, i, &won] {
        if (reply.resolve(std::to_string(i))) ++won;
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(won.load(), 1);
    EXPECT_FALSE(reply.reject("late"));
  }
  // Leaving the scope drops the last copy, but the call was already answered, so the channel
  // delivers nothing more.
  ASSERT_EQ(c.all().size(), 1u);
  EXPECT_TRUE(c.all()[0].ok);
}

TEST(Reply, DroppedUnansweredFailsTheCallOnce) {
  Collected c;
  {
    Reply reply(c.deliver());
    // Two handles dropped unanswered still deliver a single failure, from the shared channel's
    // destructor.
    Reply copy = reply;
  }
  ASSERT_EQ(c.all().size(), 1u);
  EXPECT_EQ(c.all()[0], CallOutcome::failure(std::string(kDroppedReplyText)));
}

TEST(Reply, ThrowingDeliveryIsDropped) {
  Reply reply([](CallOutcome) { throw std::runtime_error("page gone"); });
  EXPECT_TRUE(reply.resolve("null"));
}

TEST(SpawnCall, SettlesWithTheWorkOrItsAbnormalEnd) {
  ThreadPool pool(2, ThreadPool::Growth::Fixed);
  struct Case {
    std::function<CallOutcome()> work;
    std::string expect_suffix;  // after "task {n}"; empty: the work's own outcome
    CallOutcome expect;
  };
  std::vector<Case> cases = {
      {[] { return CallOutcome::success("[1]"); }, "", CallOutcome::success("[1]")},
      {[] { return CallOutcome::failure("nope"); }, "", CallOutcome::failure("nope")},
      {[]() -> CallOutcome { throw std::runtime_error("said \"no\"\n\\"); }, " panicked with message \"said \\\"no\\\"\\n\\\\\"", {}},
      {[]() -> CallOutcome { throw 7; }, " panicked", {}},
  };
  for (const auto& k : cases) {
    std::promise<CallOutcome> got;
    spawn_call(pool, Reply([&got](CallOutcome o) { got.set_value(std::move(o)); }), k.work);
    CallOutcome o = got.get_future().get();
    // Panic texts begin with "task N", and N depends on how many jobs were numbered before. Only
    // the text after the number is compared.
    if (k.expect_suffix.empty()) {
      EXPECT_EQ(o, k.expect);
    } else {
      EXPECT_FALSE(o.ok);
      ASSERT_EQ(o.text.rfind("task ", 0), 0u) << o.text;
      EXPECT_EQ(o.text.substr(o.text.find(' ', 5)), k.expect_suffix) << o.text;
    }
  }
}

TEST(SpawnCall, TaskDroppedByAStoppedPoolIsCancelled) {
  ThreadPool pool(1, ThreadPool::Growth::Fixed);
  std::latch release(1);
  std::promise<void> running;
  // Occupies the pool's one thread so that the next call stays queued.
  pool.spawn([&] {
    running.set_value();
    release.wait();
  });
  running.get_future().wait();
  Collected c;
  bool ran = false;
  spawn_call(pool, Reply(c.deliver()), [&] {
    ran = true;
    return CallOutcome::success("null");
  });
  std::thread stopper([&] { pool.shutdown(); });
  // shutdown drops the queued call at once, then waits for the running task.
  while (c.all().empty()) std::this_thread::yield();
  release.count_down();
  stopper.join();
  EXPECT_FALSE(ran);
  ASSERT_EQ(c.all().size(), 1u);
  EXPECT_FALSE(c.all()[0].ok);
  EXPECT_NE(c.all()[0].text.find(" was cancelled"), std::string::npos) << c.all()[0].text;
  EXPECT_FALSE(pool.spawn([] {}));
}

TEST(ThreadPool, GrowingPoolAddsAThreadForEveryBlockedTask) {
  ThreadPool pool(0, ThreadPool::Growth::Grows);
  constexpr int kTasks = 6;
  std::latch all_running(kTasks);
  std::latch release(1);
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(pool.spawn([&] {
      all_running.count_down();
      release.wait();
    }));
  }
  all_running.wait();  // would hang with fewer threads than blocked tasks
  // Each spawn adds at most one thread, and all six tasks must block at once, so the count can
  // only end at six.
  EXPECT_EQ(pool.thread_count(), std::size_t(kTasks));
  release.count_down();
}

TEST(StateRegistry, FindsStateByNameAndType) {
  StateRegistry r;
  EXPECT_EQ(r.get<int>("core"), nullptr);
  r.manage("core", std::make_shared<int>(5));
  ASSERT_NE(r.get<int>("core"), nullptr);
  EXPECT_EQ(*r.get<int>("core"), 5);
  // A lookup needs both the exact name and the stored type, so long for an int, or "Core", finds
  // nothing.
  EXPECT_EQ(r.get<long>("core"), nullptr);
  EXPECT_EQ(r.get<int>("Core"), nullptr);
  // rfind at position 0 tests that the text starts with this sentence.
  EXPECT_EQ(state_missing_text("core", "get_state").rfind("state not managed for field `core` on command `get_state`", 0), 0u);
}

TEST(AppHandle, DropsEveryFailureOfDelivery) {
  struct Throwing : EventSink {
    void emit(std::string_view, std::string_view, std::string) override { throw std::runtime_error("window gone"); }
  };
  // A handle with no sink and a handle with a throwing sink must both return from emit without
  // throwing.
  AppHandle none;
  none.emit("hotspot-update", "loft", "{}");
  AppHandle throwing(std::make_shared<Throwing>(), nullptr);
  throwing.emit("hotspot-update", "loft", "{}");
  auto sink = std::make_shared<RecordingSink>();
  AppHandle(sink, nullptr).emit("radio-update", "rig", "{\"a\":1}");
  ASSERT_EQ(sink->events().size(), 1u);
  EXPECT_EQ(sink->events()[0].name, "radio-update");
  EXPECT_EQ(sink->events()[0].item, "rig");
  EXPECT_EQ(sink->events()[0].payload, "{\"a\":1}");
}

TEST(FakeShell, DeclinedNameAnswersNotFoundWithTheNameAsSent) {
  FakeShell shell;
  Dispatcher none = [](PageCall) { return false; };
  // The leading space is kept because the not-found text uses the name exactly as sent, which
  // gives the two spaces.
  FakeAnswer a = shell.call(none, " get_state");
  EXPECT_EQ(a.answers, 1);
  EXPECT_EQ(a.outcome, CallOutcome::failure("Command  get_state not found"));
}

}  // namespace
}  // namespace harnwick
