#include "hotspot-link/ftm400/ftm400_reader.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nmea_sentence.h"
#include "pseudo_terminal.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// A generous guard against a hang; no test depends on how fast anything happens.
constexpr auto kHangGuard = 30s;

// Every view handed to the callback, in order.
class Published {
 public:
  Ftm400UpdateCallback callback() {
    return Ftm400UpdateCallback([this](Ftm400View v) {
      std::lock_guard lock(mutex_);
      views_.push_back(std::move(v));
      changed_.notify_all();
    });
  }

  // The first view from index `from` on that satisfies `pred`; fails the test on the hang guard.
  Ftm400View wait_for(const std::function<bool(const Ftm400View&)>& pred, std::size_t from = 0) {
    std::unique_lock lock(mutex_);
    std::optional<Ftm400View> found;
    const bool ok = changed_.wait_for(lock, kHangGuard, [&] {
      for (std::size_t i = from; i < views_.size(); ++i) {
        if (pred(views_[i])) {
          found = views_[i];
          return true;
        }
      }
      return false;
    });
    EXPECT_TRUE(ok) << "no such view was published";
    return found.value_or(Ftm400View{});
  }

  std::vector<Ftm400View> all() const {
    std::lock_guard lock(mutex_);
    return views_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Ftm400View> views_;
};

bool is_online(const Ftm400View& v) { return v.link == LinkState::Online; }
bool is_offline(const Ftm400View& v) { return v.link == LinkState::Offline; }

// A reader thread on a port, with the waits between attempts recorded instead of slept; each
// wait asks `allow_wait` whether to go on (false ends the reader as a stop would).
struct ReaderRun {
  explicit ReaderRun(std::string port, std::function<bool(std::size_t)> allow_wait = [](std::size_t) { return false; })
      : config{std::move(port), 9600}, allow(std::move(allow_wait)) {}
  ~ReaderRun() { stop(); }

  void start() {
    WorkerClock clock{[] { return std::chrono::steady_clock::now(); },
                      [this](const StopFlag& s, nanoseconds d) {
                        std::size_t n;
                        {
                          std::lock_guard lock(waits_mutex);
                          waits.push_back(d);
                          n = waits.size();
                        }
                        if (s.load() || !allow(n)) {
                          stop_flag.store(true);
                          return false;
                        }
                        return true;
                      }};
    thread = std::thread([this, clock] { run_ftm400_reader(config, state, stop_flag, published.callback(), clock); });
  }
  void stop() {
    stop_flag.store(true);
    if (thread.joinable()) thread.join();
  }
  std::vector<nanoseconds> recorded_waits() {
    std::lock_guard lock(waits_mutex);
    return waits;
  }

  FtmConfig config;
  std::function<bool(std::size_t)> allow;
  Ftm400StateRef state = make_shared_state<Ftm400State>(config, false);
  StopFlag stop_flag{false};
  Published published;
  std::mutex waits_mutex;
  std::vector<nanoseconds> waits;
  std::thread thread;
};

TEST(Ftm400Reader, LinesFromThePortReachTheView) {
  PseudoTerminal pty;
  ReaderRun run(pty.slave_name());
  run.start();
  const Ftm400View online = run.published.wait_for(is_online);
  EXPECT_TRUE(online.quiet);  // no line yet
  EXPECT_FALSE(online.link_detail);

  // A GPS sentence and the start of a packet: the sentence is handled, the packet waits.
  const std::string gga = nmea_sentence("GPGGA,120000,0000.000,N,00000.000,E,1,05,1.0,10.0,M,,,,");
  ASSERT_TRUE(pty.write(gga + "\r\nG4ABC>APRS:>caf\xC3"));
  const Ftm400View first = run.published.wait_for([](const Ftm400View& v) { return v.lines == 1; });
  ASSERT_TRUE(first.gps);
  EXPECT_FALSE(first.quiet);
  EXPECT_TRUE(first.heard.empty());

  // The rest of the packet, split inside a character; then a 600-byte line.
  ASSERT_TRUE(pty.write("\xA9 time\r\n"));
  ASSERT_TRUE(pty.write("G4ABC>APRS:>" + std::string(588, 'y') + "\n"));
  const Ftm400View v = run.published.wait_for([](const Ftm400View& v) { return v.lines == 3; });
  ASSERT_EQ(v.heard.size(), 2u);
  EXPECT_EQ(v.heard[1].text, "caf\xC3\xA9 time");
  EXPECT_EQ(v.heard[0].text, std::string(512 - 12, 'y'));  // the line cut to its first 512 bytes

  run.stop();
  // Stopped while reading: the link is not marked offline, and the radio was never written to.
  EXPECT_TRUE(is_online(run.published.all().back()));
  EXPECT_TRUE(run.recorded_waits().empty());
  EXPECT_EQ(pty.read_available(), "");
}

TEST(Ftm400Reader, ListsKeepTheirLimitsOneChunkOnePublish) {
  PseudoTerminal pty;
  ReaderRun run(pty.slave_name());
  run.start();
  run.published.wait_for(is_online);
  const std::size_t before = run.published.all().size();
  std::string chunk;
  for (int i = 1; i <= 41; ++i) chunk += "G4ABC>APRS:>packet " + std::to_string(i) + "\r\n";
  for (int i = 1; i <= 7; ++i) chunk += "noise " + std::to_string(i) + "\r\n";
  ASSERT_LT(chunk.size(), 1024u);  // one read of the 1024-byte buffer
  ASSERT_TRUE(pty.write(chunk));
  const Ftm400View v = run.published.wait_for([](const Ftm400View& v) { return v.lines == 48; });
  EXPECT_EQ(v.heard.size(), 40u);
  EXPECT_EQ(v.heard.front().seq, 41u);
  EXPECT_EQ(v.unrecognised.size(), 6u);
  EXPECT_EQ(v.unrecognised.front(), "noise 7");
  EXPECT_EQ(run.published.all().size(), before + 1);
}

TEST(Ftm400Reader, AHangUpGoesOfflineAndTriesAgainAfterThreeSeconds) {
  PseudoTerminal pty;
  const std::string name = pty.slave_name();
  // Allow the first wait, stop at the second.
  ReaderRun run(name, [](std::size_t n) { return n < 2; });
  run.start();
  run.published.wait_for(is_online);
  ASSERT_TRUE(pty.write("DL1ABC-9>APY400 <UI>:\r\n"));  // a header left waiting
  run.published.wait_for([](const Ftm400View& v) { return v.lines == 1; });
  pty.hang_up();

  const Ftm400View closed = run.published.wait_for(is_offline);
  EXPECT_EQ(closed.link_detail, std::optional<std::string>("The serial port closed."));
  EXPECT_TRUE(closed.unrecognised.empty());
  // The port is gone once its master closed: the next attempt fails to open, and the pause
  // after a connection starts again at 3 s (then 6 s).
  const Ftm400View failed = run.published.wait_for(
      [](const Ftm400View& v) { return v.link_detail && v.link_detail->starts_with("Cannot open"); });
  EXPECT_TRUE(is_offline(failed));
  if (run.thread.joinable()) run.thread.join();
  EXPECT_EQ(run.recorded_waits(), (std::vector<nanoseconds>{3s, 6s}));
}

TEST(Ftm400Reader, AMissingPortBacksOffUpToThirtySeconds) {
  ReaderRun run(" /dev/ttyNOSUCHPORT ", [](std::size_t n) { return n < 7; });
  run.start();
  if (run.thread.joinable()) run.thread.join();
  EXPECT_EQ(run.recorded_waits(), (std::vector<nanoseconds>{3s, 6s, 12s, 24s, 30s, 30s, 30s}));

  const std::vector<Ftm400View> views = run.published.all();
  ASSERT_EQ(views.size(), 14u);  // connecting and offline, seven times
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (i % 2 == 0) {
      EXPECT_EQ(views[i].link, LinkState::Connecting);
      EXPECT_FALSE(views[i].link_detail);
    } else {
      EXPECT_EQ(views[i].link, LinkState::Offline);
      EXPECT_EQ(views[i].link_detail,
                std::optional<std::string>("Cannot open /dev/ttyNOSUCHPORT: No such file or directory. Is the radio "
                                           "on and the cable in, and is no other program using /dev/ttyNOSUCHPORT?"));
    }
    EXPECT_FALSE(views[i].quiet);
    EXPECT_EQ(views[i].port, std::optional<std::string>(" /dev/ttyNOSUCHPORT "));
  }
}

// The ticker on a clock that moves 2 s per turn without sleeping.
TEST(Ftm400Ticker, PublishesOnlyWhenQuietChanges) {
  auto state = make_shared_state<Ftm400State>(FtmConfig{"COM3", 9600}, false);
  const MonoInstant t0 = MonoInstant{} + 1h;
  state->value.link = LinkState::Online;
  state->value.last_line_at = t0;
  MonoInstant now = t0;
  int turns = 0;
  Published published;
  StopFlag stop{false};
  WorkerClock clock{[&] { return now; },
                    [&](const StopFlag&, nanoseconds d) {
                      EXPECT_EQ(d, nanoseconds(2s));
                      now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(d);
                      ++turns;
                      if (turns == 20) {  // a line arrives at 40 s
                        std::lock_guard lock(state->mutex);
                        state->value.handle_line("junk", now);
                      }
                      return turns < 25;
                    }};
  ftm400_ticker(state, stop, published.callback(), clock);
  const std::vector<Ftm400View> views = published.all();
  ASSERT_EQ(views.size(), 2u);
  EXPECT_TRUE(views[0].quiet);   // first seen at 32 s (30 s exactly is not quiet)
  EXPECT_FALSE(views[1].quiet);  // the line at 40 s ended it
}

TEST(Ftm400Worker, WithoutAConfigurationOnlyTheTickerRuns) {
  Published published;
  auto worker = start_ftm400(std::nullopt, false, published.callback());
  ASSERT_EQ(worker->threads.size(), 1u);
  const Ftm400View v = ftm400_view(*worker);
  EXPECT_FALSE(v.configured);
  EXPECT_EQ(v.link, LinkState::Connecting);
  EXPECT_FALSE(v.quiet);
  EXPECT_FALSE(v.gps);
  worker->stop();
  worker->stop();  // harmless
  EXPECT_TRUE(worker->threads.empty());
  EXPECT_TRUE(published.all().empty());
}

TEST(Ftm400Worker, AConfiguredWorkerReadsItsPortUntilStopped) {
  PseudoTerminal pty;
  Published published;
  auto worker = start_ftm400(FtmConfig{pty.slave_name(), 4800}, false, published.callback());
  ASSERT_EQ(worker->threads.size(), 2u);
  published.wait_for(is_online);
  ASSERT_TRUE(pty.write("G4ABC>APRS:>hello\n"));
  published.wait_for([](const Ftm400View& v) { return v.heard.size() == 1; });
  const Ftm400View v = ftm400_view(*worker);
  EXPECT_TRUE(v.configured);
  EXPECT_EQ(v.baud, std::optional<std::uint32_t>(4800));
  EXPECT_EQ(v.lines, 1u);
  worker.reset();  // destroying the handle stops and joins its threads
  EXPECT_TRUE(is_online(published.all().back()));
}

}  // namespace
}  // namespace harnwick
