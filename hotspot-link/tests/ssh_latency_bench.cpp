// How long a line takes from the fake Pi's log to the hotspot's UpdateCallback: MMDVMHost's
// write, the agent's `tail -F`, sshd, the OpenSSH client, SshSource, the engine and the view.
// Reports the median and the 99th percentile over a few hundred lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "fake_pi.h"
#include "fake_pi_hotspot.h"
#include "hotspot-link/hotspot_workers.h"

namespace harnwick {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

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
  bool online = false;
  auto runner = spawn_hotspot_workers({fake_pi_hotspot(pi, "bench", "Bench Pi")}, false, fake_pi_sources(pi), publish,
                                      RunnerTiming{});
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
    const std::string line = log_stamp_now() + "DMR Slot 2, received network end of voice transmission from M0LAT to TG 91, "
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
