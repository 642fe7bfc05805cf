// The hotspot family against a real OpenSSH server on loopback (the fake Pi): the program's own
// client arguments, the agent script, the engine and the view, end to end.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_pi.h"
#include "fake_pi_hotspot.h"
#include "hotspot-link/hotspot_workers.h"
#include "hotspot-link/ssh_source.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kAuthMessage =
    "The Pi did not accept this PC's SSH key. Use the key setup help to install it.";
constexpr std::string_view kRefusedMessage = "The Pi refused the connection. Is SSH enabled on it?";

std::string header(const std::string& call, const std::string& tg) {
  return log_stamp_now() + "DMR Slot 2, received network voice header from " + call + " to TG " + tg + "\n";
}
std::string end(const std::string& call, const std::string& tg) {
  return log_stamp_now() + "DMR Slot 2, received network end of voice transmission from " + call + " to TG " + tg +
         ", 3.2 seconds, 0% packet loss, BER: 0.1%\n";
}

struct Published {
  std::mutex mutex;
  std::vector<HotspotView> views;
  std::size_t size() {
    std::lock_guard lock(mutex);
    return views.size();
  }
  HotspotUpdateCallback callback() {
    return HotspotUpdateCallback([this](HotspotView v) {
      std::lock_guard lock(mutex);
      views.push_back(std::move(v));
    });
  }
  // Waits (up to `limit`) until the newest view satisfies `done`.
  bool wait_for(const std::function<bool(const HotspotView&)>& done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      {
        std::lock_guard lock(mutex);
        if (!views.empty() && done(views.back())) return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  HotspotView last() {
    std::lock_guard lock(mutex);
    return views.empty() ? HotspotView{} : views.back();
  }
};

HotspotConfig pi_config(const FakePi& pi) { return fake_pi_hotspot(pi, "shack", "Shack Pi"); }

std::unique_ptr<HotspotRunner> start(const FakePi& pi, Published& pub, WorkerClock clock = WorkerClock::real()) {
  return spawn_hotspot_workers({pi_config(pi)}, false, fake_pi_sources(pi), pub.callback(), RunnerTiming{},
                               std::move(clock));
}

// Records the back-off waits and lets `allowed` of them pass at once; the next ends the worker.
struct CountingClock {
  std::mutex mutex;
  std::vector<std::chrono::nanoseconds> waits;
  std::size_t allowed = 0;
  WorkerClock clock() {
    return WorkerClock{[] { return Clock::now(); },
                       [this](const StopFlag& stop, std::chrono::nanoseconds d) {
                         if (d == std::chrono::nanoseconds(RunnerTiming{}.tick_period)) {
                           return sleep_unless_stopped(stop, d);  // the ticker
                         }
                         std::lock_guard lock(mutex);
                         waits.push_back(d);
                         return waits.size() <= allowed;
                       }};
  }
};

bool no_user_processes_within(FakePi& pi, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (pi.user_processes().empty()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return pi.user_processes().empty();
}

TEST(SshHotspotE2E, StreamsConfigurationReplayLiveLinesAndNewerLogs) {
  FakePi pi;
  HARNWICK_REQUIRE_FAKE_PI(pi);
  pi.authorize_client_key();
  pi.write_cfg("mmdvmhost",
               "[Info]\nRXFrequency=438800000\nTXFrequency=430800000\n[DMR Network]\nAddress=127.0.0.9\n");
  pi.write_etc("DMR_Hosts.txt", "BM_Test_2341 0 127.0.0.9 passw0rd 62031\n");
  pi.write_etc("TGList_BM.txt", "91;Worldwide\n2350;Wales\n");
  pi.write_log("MMDVM-2026-12-14.log", header("M0AAA", "2350") + end("M0AAA", "2350"));
  pi.set_log_mtime("MMDVM-2026-12-14.log", std::time(nullptr) - 60);

  Published pub;
  auto runner = start(pi, pub);
  // Connecting first, then online with what the configuration lines and the replay said.
  ASSERT_TRUE(pub.wait_for([](const HotspotView& v) {
    return v.link == LinkState::Online && !v.heard.empty() && v.rx_hz.has_value();
  })) << pi.server_log();
  {
    std::lock_guard lock(pub.mutex);
    EXPECT_EQ(pub.views.front().link, LinkState::Connecting);
  }
  HotspotView v = pub.last();
  EXPECT_EQ(v.rx_hz, 438800000u);
  EXPECT_EQ(v.tx_hz, 430800000u);
  EXPECT_EQ(v.dmr_address, "127.0.0.9");
  EXPECT_TRUE(v.network.has_value());
  ASSERT_EQ(v.heard.size(), 1u);
  EXPECT_EQ(v.heard[0].callsign, "M0AAA");
  EXPECT_EQ(v.heard[0].target_name, "Wales");  // talkgroup rows reached the engine

  // A line MMDVMHost writes now arrives while the session runs.
  pi.append_log("MMDVM-2026-12-14.log", header("G4BBB", "91"));
  ASSERT_TRUE(pub.wait_for([](const HotspotView& v) { return !v.live.empty() && v.live[0].callsign == "G4BBB"; }));
  EXPECT_EQ(pub.last().live[0].target_name, "Worldwide");
  EXPECT_EQ(pub.last().state, HotspotState::OnAir);

  // A newer log file is found (within the script's 5 s round) and replayed.
  pi.write_log("MMDVM-2026-12-15.log", header("2E0CCC", "91") + end("2E0CCC", "91"));
  ASSERT_TRUE(pub.wait_for([](const HotspotView& v) { return !v.heard.empty() && v.heard[0].callsign == "2E0CCC"; }));
  EXPECT_TRUE(pub.last().live.empty());  // the replay dropped the call on air of the old file

  // Stopping ends the session at once (no connection time-out), publishes nothing more and
  // leaves no process of the Pi user behind.
  const std::size_t before = pub.size();
  const auto t0 = Clock::now();
  runner->stop();
  EXPECT_LT(Clock::now() - t0, 5s);
  EXPECT_EQ(pub.size(), before);
  EXPECT_NE(pub.last().link, LinkState::Offline);
  EXPECT_TRUE(no_user_processes_within(pi, 15s));
}

std::string rf_header(int slot, const std::string& call) {
  return log_stamp_now() + "DMR Slot " + std::to_string(slot) + ", received RF voice header from " + call + " to TG 91\n";
}
std::string rf_end(int slot, const std::string& call) {
  return log_stamp_now() + "DMR Slot " + std::to_string(slot) + ", received RF end of voice transmission from " + call +
         " to TG 91, 7.5 seconds, BER: 0.2%\n";
}

std::vector<std::string> heard_calls(const HotspotView& v) {
  std::vector<std::string> out;
  for (const HeardCall& c : v.heard) out.push_back(c.callsign);
  return out;
}

TEST(SshHotspotE2E, ReconnectionsToTheSameLogCountNothingTwice) {
  FakePi pi;
  HARNWICK_REQUIRE_FAKE_PI(pi);
  pi.authorize_client_key();
  const std::string file = "MMDVM-2026-12-14.log";
  std::string refused = log_stamp_now() + "DMR, Login to the master has failed, retrying network ...\n";
  refused[0] = 'E';
  pi.write_log(file, header("M0AAA", "2350") + end("M0AAA", "2350") + log_stamp_now() + "Something odd\n" + refused);
  pi.set_log_mtime(file, std::time(nullptr) - 60);

  Published pub;
  auto runner = start(pi, pub);
  ASSERT_TRUE(pub.wait_for([](const HotspotView& v) { return v.link == LinkState::Online && v.heard.size() == 1; }))
      << pi.server_log();
  // A call on air when the link drops.
  pi.append_log(file, rf_header(1, "G4BBB"));
  ASSERT_TRUE(pub.wait_for([](const HotspotView& v) { return v.live.size() == 1; }));

  auto drop = [&] {
    const std::size_t before = pub.size();
    pi.kill_leftover_processes();  // the Pi ends the session
    EXPECT_TRUE(pub.wait_for([](const HotspotView& v) { return v.link == LinkState::Offline; }));
    return before;
  };
  // Waits for the reconnection's replay to be over: online again, with "#LIVE", "#DATE" and
  // "#HEALTH" published after the offline view.
  auto reconnected = [&] {
    std::size_t offline_at = 0;
    return pub.wait_for([&](const HotspotView&) {  // runs under pub.mutex
      for (std::size_t i = offline_at; i < pub.views.size(); ++i) {
        if (pub.views[i].link == LinkState::Offline) offline_at = i;
      }
      return pub.views.size() >= offline_at + 5 && pub.views.back().link == LinkState::Online;
    });
  };

  drop();
  // While the link is down: G4BBB's call ends and another one starts.
  pi.append_log(file, rf_end(1, "G4BBB") + rf_header(2, "2E0CCC"));
  for (int reconnection = 1; reconnection <= 2; ++reconnection) {
    SCOPED_TRACE(reconnection);
    ASSERT_TRUE(reconnected());
    const HotspotView v = pub.last();
    EXPECT_EQ(heard_calls(v), (std::vector<std::string>{"G4BBB", "M0AAA"}));
    EXPECT_EQ(v.unrecognised, 1u);
    ASSERT_TRUE(v.net_down);
    EXPECT_EQ(v.net_down->attempts, 1u);
    ASSERT_EQ(v.live.size(), 1u);
    EXPECT_EQ(v.live[0].callsign, "2E0CCC");
    if (reconnection == 1) drop();
  }
  runner->stop();
  EXPECT_TRUE(no_user_processes_within(pi, 15s));
}

TEST(SshHotspotE2E, KeyNotInstalledIsAnAuthFailure) {
  FakePi pi;
  HARNWICK_REQUIRE_FAKE_PI(pi);
  Published pub;
  CountingClock cc;
  auto runner = start(pi, pub, cc.clock());
  ASSERT_TRUE(pub.wait_for([](const HotspotView& v) { return v.link == LinkState::Offline; }));
  const HotspotView v = pub.last();
  EXPECT_EQ(v.link_detail, kAuthMessage);
  EXPECT_TRUE(v.auth_failed);
  runner->stop();
  EXPECT_TRUE(no_user_processes_within(pi, 15s));
}

TEST(SshHotspotE2E, ServerDownIsRefusedAndBacksOff) {
  FakePi pi;
  HARNWICK_REQUIRE_FAKE_PI(pi);
  pi.authorize_client_key();
  pi.stop_sshd();
  Published pub;
  CountingClock cc;
  cc.allowed = 2;  // three sessions: waits of 2 and 4 s pass at once, the third wait ends it
  auto runner = start(pi, pub, cc.clock());
  ASSERT_TRUE(pub.wait_for([&](const HotspotView&) {
    std::lock_guard lock(cc.mutex);
    return cc.waits.size() == 3;
  }));
  runner->stop();
  {
    std::lock_guard lock(cc.mutex);
    EXPECT_EQ(cc.waits, (std::vector<std::chrono::nanoseconds>{2s, 4s, 8s}));
  }
  std::lock_guard lock(pub.mutex);
  ASSERT_EQ(pub.views.size(), 6u);  // connecting and offline, three times
  for (std::size_t i = 0; i < pub.views.size(); ++i) {
    if (i % 2 == 0) {
      EXPECT_EQ(pub.views[i].link, LinkState::Connecting);
    } else {
      EXPECT_EQ(pub.views[i].link, LinkState::Offline);
      EXPECT_EQ(pub.views[i].link_detail, kRefusedMessage);
      EXPECT_FALSE(pub.views[i].auth_failed);
    }
  }
}

// Children of this test process named `ssh` (running or not yet reaped).
std::vector<pid_t> our_ssh_children() {
  std::vector<pid_t> out;
  DIR* d = ::opendir("/proc");
  if (d == nullptr) return out;
  while (dirent* e = ::readdir(d)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0) continue;
    std::ifstream f("/proc/" + std::string(e->d_name) + "/stat");
    std::string stat;
    std::getline(f, stat);
    // "pid (comm) state ppid ...": the name may hold blanks, so read around its parentheses.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) continue;
    const std::string comm = stat.substr(open + 1, close - open - 1);
    const pid_t ppid = static_cast<pid_t>(std::atoi(stat.c_str() + close + 4));
    if (comm == "ssh" && ppid == ::getpid()) out.push_back(pid);
  }
  ::closedir(d);
  return out;
}

TEST(SshHotspotE2E, StopWhileThePiHasNotAnsweredYetDoesNotWaitForTheTimeOut) {
  FakePi pi;  // only for its client wrapper and key; the "Pi" here is a silent listener
  HARNWICK_REQUIRE_FAKE_PI(pi);
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);

  HotspotConfig c = pi_config(pi);
  c.port = ntohs(addr.sin_port);
  Published pub;
  auto runner = spawn_hotspot_workers({c}, false, fake_pi_sources(pi), pub.callback(), RunnerTiming{});

  // The client connected and now waits for a greeting that never comes (up to its 10 s limit).
  pollfd pfd{listener, POLLIN, 0};
  ASSERT_EQ(::poll(&pfd, 1, 10000), 1);
  const int conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(conn, 0);
  EXPECT_FALSE(our_ssh_children().empty());

  const auto t0 = Clock::now();
  runner->stop();
  EXPECT_LT(Clock::now() - t0, 5s);  // well inside the client's own 10 s connection limit
  // The client is gone and reaped: its end of the connection closed, no ssh child of ours left.
  // (What arrives first is the client's own greeting.)
  char buf[512];
  ssize_t got = 1;
  while (got > 0) {
    pollfd cfd{conn, POLLIN, 0};
    ASSERT_EQ(::poll(&cfd, 1, 5000), 1);
    got = ::recv(conn, buf, sizeof buf, 0);
  }
  EXPECT_EQ(got, 0);
  EXPECT_TRUE(our_ssh_children().empty());
  {
    std::lock_guard lock(pub.mutex);
    ASSERT_EQ(pub.views.size(), 1u);  // connecting, and nothing after the stop
    EXPECT_EQ(pub.views[0].link, LinkState::Connecting);
  }
  ::close(conn);
  ::close(listener);
}

}  // namespace
}  // namespace harnwick
