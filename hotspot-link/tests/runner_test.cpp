#include "hotspot-link/runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hotspot-link/hotspot_workers.h"
#include "settings/settings_file.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using Clock = std::chrono::steady_clock;

// A clock that only moves when told; its wait records the duration and moves the clock by it.
struct FakeClock {
  Clock::time_point t{};
  std::vector<nanoseconds> waits;
  // Called at each wait with its number (0, 1, ...): return false to report a stop.
  std::function<bool(std::size_t)> wait_result = [](std::size_t) { return true; };
  StopFlag* stop_on_wait = nullptr;  // set this flag when wait_result says stop

  WorkerClock clock() {
    return WorkerClock{[this] { return t; },
                       [this](const StopFlag&, nanoseconds d) {
                         const bool go_on = wait_result(waits.size());
                         waits.push_back(d);
                         if (!go_on) {
                           if (stop_on_wait) stop_on_wait->store(true);
                           return false;
                         }
                         t += d;
                         return true;
                       }};
  }
};

// One scripted session: lines to emit, how long it lasts, how it ends.
struct Session {
  std::vector<std::string> lines;
  nanoseconds length{0};
  SessionResult result;
  bool stop_during = false;  // set the stop flag before returning
};

class ScriptedSource : public LineSource {
 public:
  ScriptedSource(std::vector<Session> script, FakeClock& clock, StopFlag& stop)
      : script_(std::move(script)), clock_(clock), stop_(stop) {}

  SessionResult run(const StopFlag& stop, const Emit& emit) override {
    if (stop.load()) return std::nullopt;
    if (calls_ >= script_.size()) {  // script exhausted: stop the family
      ++calls_;
      stop_.store(true);
      return std::nullopt;
    }
    const Session& s = script_[calls_++];
    for (const auto& l : s.lines) emit(l);
    clock_.t += s.length;
    if (s.stop_during) stop_.store(true);
    return s.result;
  }
  Killer killer() override { return Killer(); }
  std::size_t calls() const { return calls_; }

 private:
  std::vector<Session> script_;
  std::size_t calls_ = 0;
  FakeClock& clock_;
  StopFlag& stop_;
};

// Records what the worker marked, in order.
struct Recorder {
  std::vector<std::string> events;
  WorkerSteps<std::string> steps(FakeClock* clock = nullptr, nanoseconds offline_cost = nanoseconds(0)) {
    WorkerSteps<std::string> s;
    s.mark_connecting = [this] { events.push_back("connecting"); };
    s.mark_offline = [this, clock, offline_cost](const std::string& detail, bool auth) {
      events.push_back("offline:" + detail + (auth ? ":auth" : ""));
      if (clock) clock->t += offline_cost;
    };
    s.emit = [this](const std::string& line) { events.push_back("line:" + line); };
    s.fallback_text = "Connection closed.";
    return s;
  }
};

SourceError fail(std::string m = "boom", FailureKind k = FailureKind::network) { return SourceError{std::move(m), k}; }

TEST(RunWorker, QuickFailuresBackOffTwoFourEightSixteenThenThirty) {
  FakeClock fc;
  StopFlag stop{false};
  std::vector<Session> script(7, Session{{}, 0ns, fail()});
  ScriptedSource src(script, fc, stop);
  Recorder rec;
  run_worker<std::string>(src, stop, rec.steps(), RunnerTiming{}, fc.clock());
  EXPECT_EQ(fc.waits, (std::vector<nanoseconds>{2s, 4s, 8s, 16s, 30s, 30s, 30s}));
  EXPECT_EQ(src.calls(), 8u);  // the eighth call finds the script over and stops the family
  // The first session starts without a wait; nothing is marked after the stopping session.
  ASSERT_EQ(rec.events.size(), 7u * 2 + 1);
  EXPECT_EQ(rec.events.front(), "connecting");
  EXPECT_EQ(rec.events[1], "offline:boom");
  EXPECT_EQ(rec.events.back(), "connecting");
}

TEST(RunWorker, HealthySessionRuleCountsTheMarkingAndThirtySecondsExactly) {
  FakeClock fc;
  StopFlag stop{false};
  std::vector<Session> script = {
      {{}, 0s, fail()},               // wait 2, back-off 4
      {{}, 30s, fail()},              // exactly 30 s: healthy, wait 2, back-off 4
      {{}, 0s, fail()},               // wait 4, back-off 8
      {{}, 29s, fail()},              // 29 s + 1 s of marking offline = 30 s: healthy, wait 2
      {{}, 28s, fail()},              // 29 s in all: not healthy, wait 4
      {{}, 0s, fail()},               // wait 8
  };
  ScriptedSource src(script, fc, stop);
  Recorder rec;
  run_worker<std::string>(src, stop, rec.steps(&fc, 1s), RunnerTiming{}, fc.clock());
  EXPECT_EQ(fc.waits, (std::vector<nanoseconds>{2s, 2s, 4s, 2s, 4s, 8s}));
}

TEST(RunWorker, LinesAndTheFallbackText) {
  FakeClock fc;
  StopFlag stop{false};
  std::vector<Session> script = {
      {{"a", "b"}, 1s, std::nullopt},                  // ended by itself: fallback text
      {{}, 0s, fail("Key refused.", FailureKind::auth)},  // auth flag travels
  };
  ScriptedSource src(script, fc, stop);
  Recorder rec;
  run_worker<std::string>(src, stop, rec.steps(), RunnerTiming{}, fc.clock());
  EXPECT_EQ(rec.events, (std::vector<std::string>{"connecting", "line:a", "line:b", "offline:Connection closed.",
                                                  "connecting", "offline:Key refused.:auth", "connecting"}));
}

TEST(RunWorker, StopDuringASessionOrAWaitMarksNothingMore) {
  {
    FakeClock fc;
    StopFlag stop{false};
    Session s{{"x"}, 0s, fail()};
    s.stop_during = true;
    ScriptedSource src({s}, fc, stop);
    Recorder rec;
    run_worker<std::string>(src, stop, rec.steps(), RunnerTiming{}, fc.clock());
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connecting", "line:x"}));
    EXPECT_TRUE(fc.waits.empty());
  }
  {
    FakeClock fc;
    StopFlag stop{false};
    fc.stop_on_wait = &stop;
    fc.wait_result = [](std::size_t n) { return n < 1; };  // the second wait is stopped
    ScriptedSource src({Session{{}, 0s, fail()}, Session{{}, 0s, fail()}}, fc, stop);
    Recorder rec;
    run_worker<std::string>(src, stop, rec.steps(), RunnerTiming{}, fc.clock());
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connecting", "offline:boom", "connecting", "offline:boom"}));
    EXPECT_EQ(fc.waits, (std::vector<nanoseconds>{2s, 4s}));
  }
  {
    FakeClock fc;
    StopFlag stop{true};  // already stopped: no session at all
    ScriptedSource src({Session{}}, fc, stop);
    Recorder rec;
    run_worker<std::string>(src, stop, rec.steps(), RunnerTiming{}, fc.clock());
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(src.calls(), 0u);
  }
}

TEST(SleepUnlessStopped, FlagAndDuration) {
  StopFlag stop{true};
  EXPECT_FALSE(sleep_unless_stopped(stop, 0ns));  // the flag is tested before anything else
  EXPECT_FALSE(sleep_unless_stopped(stop, 30s));
  stop = false;
  EXPECT_TRUE(sleep_unless_stopped(stop, 0ns));
  EXPECT_TRUE(sleep_unless_stopped(stop, 1ms));
}

TEST(SleepUnlessStopped, AStopEndsALongWaitWithinASlice) {
  StopFlag stop{false};
  Clock::time_point stopped_at;
  std::thread waiter([&] {
    EXPECT_FALSE(sleep_unless_stopped(stop, 30s));
    const auto late = Clock::now() - stopped_at;
    // One 25 ms slice at most; the margin covers a loaded machine and the sanitizers.
    EXPECT_LT(late, 25ms + 400ms);
  });
  std::this_thread::sleep_for(60ms);
  stopped_at = Clock::now();
  stop.store(true);
  waiter.join();
}

// ---------------------------------------------------------------------------------------------
// The hotspot family on top of the runner.

HotspotConfig config(std::string id, bool enabled = true) {
  HotspotConfig c;
  c.id = id;
  c.name = "Hotspot " + id;
  c.host = "192.168.1.50";
  c.enabled = enabled;
  return c;
}

struct Published {
  std::mutex mutex;
  std::vector<HotspotView> views;
  HotspotUpdateCallback callback() {
    return HotspotUpdateCallback([this](HotspotView v) {
      std::lock_guard lock(mutex);
      views.push_back(std::move(v));
    });
  }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return views.size();
  }
};

TEST(HotspotWorker, MarksAndPublishesAroundEachSession) {
  FakeClock fc;
  StopFlag stop{false};
  std::vector<Session> script = {
      // The talkgroup row changes nothing the page shows: no publication of its own.
      {{"#HB", "#TG 1;Local"}, 0s, fail("The Pi did not accept this PC's SSH key.", FailureKind::auth)},
      {{}, 0s, fail("The Pi did not accept this PC's SSH key.", FailureKind::network)},
      {{}, 0s, std::nullopt},
  };
  ScriptedSource src(script, fc, stop);
  auto engine = make_shared_state<HotspotEngine>(config("a"), false);
  Published pub;
  run_hotspot_worker(engine, src, stop, pub.callback(), RunnerTiming{}, fc.clock());

  // connecting, online (first line), offline (auth), connecting, offline, connecting, offline,
  // connecting (the last session stops the family and publishes nothing more).
  ASSERT_EQ(pub.views.size(), 8u);
  EXPECT_EQ(pub.views[0].link, LinkState::Connecting);
  EXPECT_EQ(pub.views[1].link, LinkState::Online);
  EXPECT_EQ(pub.views[2].link, LinkState::Offline);
  EXPECT_EQ(pub.views[2].link_detail, "The Pi did not accept this PC's SSH key.");
  EXPECT_TRUE(pub.views[2].auth_failed);
  EXPECT_EQ(pub.views[3].link, LinkState::Connecting);
  EXPECT_FALSE(pub.views[3].auth_failed);
  EXPECT_EQ(pub.views[3].link_detail, std::nullopt);
  EXPECT_FALSE(pub.views[4].auth_failed);  // same words, kind network
  EXPECT_EQ(pub.views[6].link_detail, "Connection closed.");
  EXPECT_FALSE(pub.views[6].auth_failed);
  EXPECT_EQ(pub.views[7].link, LinkState::Connecting);
}

// A source that blocks in its session until its Killer runs, like a client waiting for the Pi.
class BlockingSource : public LineSource {
 public:
  SessionResult run(const StopFlag& stop, const Emit& emit) override {
    if (stop.load()) return std::nullopt;
    emit("#HB");
    std::unique_lock lock(state_->mutex);
    state_->cv.wait(lock, [&] { return state_->killed; });
    state_->killed = false;
    return SourceError{"Connection to the Pi dropped.", FailureKind::dropped};
  }
  Killer killer() override {
    auto s = state_;
    return Killer([s] {
      std::lock_guard lock(s->mutex);
      s->killed = true;
      s->kills++;
      s->cv.notify_all();
    });
  }
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool killed = false;
    int kills = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST(HotspotRunner, StopEndsSessionsPublishesNothingMoreAndIsHarmlessTwice) {
  Published pub;
  std::vector<std::shared_ptr<BlockingSource::State>> states;
  std::vector<std::string> made_for;
  HotspotSourceFactory factory = [&](const HotspotConfig& c) {
    made_for.push_back(c.id);
    auto s = std::make_unique<BlockingSource>();
    states.push_back(s->state_);
    return s;
  };
  auto runner = spawn_hotspot_workers({config("a"), config("b", false), config("c")}, false, factory, pub.callback(),
                                      RunnerTiming{});
  EXPECT_EQ(made_for, (std::vector<std::string>{"a", "c"}));  // the disabled entry gets nothing
  ASSERT_EQ(runner->states.size(), 2u);
  ASSERT_EQ(runner->threads.size(), 3u);  // two workers and the ticker
  // Both workers are in their sessions once each published connecting and online.
  for (int i = 0; i < 2000 && pub.size() < 4; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(pub.size(), 4u);

  runner->stop();
  EXPECT_TRUE(runner->threads.empty());
  EXPECT_EQ(pub.size(), 4u);  // the stopped sessions published no offline view
  for (const auto& v : pub.views) EXPECT_NE(v.link, LinkState::Offline);
  runner->stop();  // again: the Killers run again and find nothing; nothing is joined twice
  EXPECT_EQ(states[0]->kills, 2);
  EXPECT_EQ(pub.size(), 4u);
  auto views = hotspot_views(runner->states, Clock::now());
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].id, "a");
  EXPECT_EQ(views[1].id, "c");
}

TEST(HotspotRunner, NoEnabledEntryStillHasATickerAndStops) {
  Published pub;
  int made = 0;
  auto runner = spawn_hotspot_workers({config("x", false)}, false,
                                      [&](const HotspotConfig&) -> std::unique_ptr<LineSource> {
                                        ++made;
                                        return nullptr;
                                      },
                                      pub.callback(), RunnerTiming{});
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(runner->states.empty());
  EXPECT_EQ(runner->threads.size(), 1u);
  runner->stop();
  runner->stop();
  EXPECT_TRUE(hotspot_views(runner->states, Clock::now()).empty());
  EXPECT_EQ(pub.size(), 0u);
}

// Waits until `done` holds for the published views (or about 10 s pass).
bool wait_for(Published& pub, const std::function<bool(const std::vector<HotspotView>&)>& done) {
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard lock(pub.mutex);
      if (done(pub.views)) return true;
    }
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

const HotspotView* last_of(const std::vector<HotspotView>& views, const std::string& id) {
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    if (it->id == id) return &*it;
  }
  return nullptr;
}

TEST(HotspotFamily, DemoWithoutEnabledHotspotsPlaysTheTwoDemoEntries) {
  Settings s;
  s.demo = true;
  s.hotspots = {config("stored", false)};
  Published pub;
  auto runner = start_hotspots(s, pub.callback());
  ASSERT_EQ(runner->states.size(), 2u);
  auto views = hotspot_views(runner->states, Clock::now());
  EXPECT_EQ(views[0].id, "demo-dmr");
  EXPECT_EQ(views[0].name, "Demo DMR hotspot");
  EXPECT_EQ(views[0].host, "demo");
  EXPECT_EQ(views[1].id, "demo-ysf");
  EXPECT_EQ(views[1].name, "Demo YSF hotspot");
  // The first is fed the DMR flavour (a DMR master), the second the YSF flavour (a room).
  EXPECT_TRUE(wait_for(pub, [](const std::vector<HotspotView>& v) {
    auto d = last_of(v, "demo-dmr");
    auto y = last_of(v, "demo-ysf");
    return d && y && d->dmr_address && y->room;
  }));
  runner->stop();
  views = hotspot_views(runner->states, Clock::now());
  EXPECT_TRUE(views[0].demo && views[1].demo);
  EXPECT_FALSE(views[0].room.has_value());
  EXPECT_FALSE(views[1].dmr_address.has_value());
  HotspotConfig d = demo_hotspot_config("demo-dmr", "Demo DMR hotspot");
  EXPECT_EQ(d.user, "demo");
  EXPECT_EQ(d.port, std::nullopt);
  EXPECT_TRUE(d.enabled);
}

TEST(HotspotFamily, DemoAlternatesOverEnabledEntriesOnly) {
  Settings s;
  s.demo = true;
  s.hotspots = {config("a"), config("b", false), config("c")};
  Published pub;
  auto runner = start_hotspots(s, pub.callback());
  ASSERT_EQ(runner->states.size(), 2u);
  EXPECT_TRUE(wait_for(pub, [](const std::vector<HotspotView>& v) {
    auto a = last_of(v, "a");
    auto c = last_of(v, "c");
    return a && c && a->dmr_address && c->room;
  }));
  runner->stop();
  auto views = hotspot_views(runner->states, Clock::now());
  EXPECT_EQ(views[0].id, "a");
  EXPECT_EQ(views[1].id, "c");
  EXPECT_FALSE(views[0].room.has_value());  // DMR flavour
  EXPECT_FALSE(views[1].dmr_address.has_value());  // YSF flavour
}

TEST(HotspotFamily, SshSessionsUseTheTrimmedKeyPath) {
  for (const std::string stored : {"  /nonexistent/harnwick key \t", "   "}) {
    Settings s;
    s.key_path = stored;
    HotspotConfig c = config("a");
    c.host = "127.0.0.1";  // never reached: the key check comes first
    c.port = 1;
    s.hotspots = {c};
    Published pub;
    auto runner = start_hotspots(s, pub.callback());
    ASSERT_TRUE(wait_for(pub, [](const std::vector<HotspotView>& v) {
      auto a = last_of(v, "a");
      return a && a->link == LinkState::Offline;
    }));
    runner->stop();
    const std::string key = stored == "   " ? default_key_path().string() : "/nonexistent/harnwick key";
    if (stored == "   " && std::filesystem::exists(key)) continue;  // a real key here: nothing to see
    std::lock_guard lock(pub.mutex);
    const HotspotView* a = last_of(pub.views, "a");
    EXPECT_EQ(a->link_detail, "No SSH key found at " + key + ". Create it with the key setup help.");
    EXPECT_TRUE(a->auth_failed);
    EXPECT_FALSE(a->demo);
  }
}

}  // namespace
}  // namespace harnwick
