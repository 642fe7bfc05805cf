// How long a line takes from the fake Pi's log to the hotspot's UpdateCallback: MMDVMHost's
// write, the agent's `tail -F`, sshd, the OpenSSH client, SshSource, the engine and the view.
// Reports the median and the 99th percentile over a few hundred lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "fake_pi.h"
#include "hotspot-link/hotspot_workers.h"
#include "hotspot-link/ssh_source.h"

namespace harnwick {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string stamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "M: %Y-%m-%d %H:%M:%S", &tm);
  char msbuf[8] = {'.', char('0' + ms / 100), char('0' + ms / 10 % 10), char('0' + ms % 10), ' ', 0};
  return std::string(buf) + msbuf;
}

// Each end-of-call line makes one heard call, numbered from 1: the view that carries number n
// is the arrival of line n.
struct Arrivals {
  std::mutex mutex;
  std::condition_variable cv;
  std::uint64_t newest_seq = 0;
  Clock::time_point at;
};

void BM_LogLineToUpdateCallback(benchmark::State& state) {
  FakePi pi;
  if (pi.status() != FakePi::Status::ready) {
    state.SkipWithError(("fake Pi not available: " + pi.problem()).c_str());
    return;
  }
  pi.authorize_client_key();
  pi.write_log("MMDVM-2026-12-14.log", "");

  Arrivals arrivals;
  HotspotUpdateCallback publish([&](HotspotView v) {
    if (v.heard.empty()) return;
    std::lock_guard lock(arrivals.mutex);
    if (v.heard[0].seq > arrivals.newest_seq) {
      arrivals.newest_seq = v.heard[0].seq;
      arrivals.at = Clock::now();
      arrivals.cv.notify_all();
    }
  });
  HotspotConfig c;
  c.id = "bench";
  c.name = "Bench Pi";
  c.host = pi.host();
  c.user = pi.user();
  c.port = pi.port();
  bool online = false;
  HotspotSourceFactory factory = [&pi](const HotspotConfig& cfg) {
    auto s = std::make_unique<SshSource>(cfg, pi.client_key());
    s->set_extra_env({"PATH=" + pi.client_path()});
    return s;
  };
  auto runner = spawn_hotspot_workers({c}, false, factory, publish, RunnerTiming{});
  // Wait for the replay to end (the engine has left the replay once the first line arrives).
  for (int i = 0; i < 2000 && !online; ++i) {
    std::this_thread::sleep_for(10ms);
    auto views = hotspot_views(runner->states, Clock::now());
    online = !views.empty() && views[0].link == LinkState::Online;
  }
  if (!online) {
    state.SkipWithError("the session did not come online");
    return;
  }
  std::this_thread::sleep_for(500ms);  // "#FILE", the replay and "#LIVE" have passed

  std::vector<double> ms;
  std::uint64_t seq = 0;
  for (auto _ : state) {
    ++seq;
    const std::string line = stamp() + "DMR Slot 2, received network end of voice transmission from M0LAT to TG 91, "
                                       "1.0 seconds, 0% packet loss, BER: 0.0%\n";
    const auto t0 = Clock::now();
    pi.append_log("MMDVM-2026-12-14.log", line);
    std::unique_lock lock(arrivals.mutex);
    if (!arrivals.cv.wait_for(lock, 10s, [&] { return arrivals.newest_seq >= seq; })) {
      state.SkipWithError("a line did not arrive within 10 s");
      break;
    }
    const double d = std::chrono::duration<double, std::milli>(arrivals.at - t0).count();
    ms.push_back(d);
    state.SetIterationTime(d / 1000.0);
  }
  runner->stop();
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max_ms"] = ms.back();
}

BENCHMARK(BM_LogLineToUpdateCallback)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace harnwick
