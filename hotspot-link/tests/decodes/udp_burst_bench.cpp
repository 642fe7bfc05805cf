// A decoder's burst of 60 decodes (one FT8 period on a busy band) sent over loopback into the
// decode listener: the time from the last datagram sent to the last view published (each view
// written as JSON in the callback, as the application core does), and the JSON size of the view.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "hotspot-link/decodes/udp_listener.h"
#include "loopback_udp.h"
#include "platform/udp_socket.h"
#include "wsjtx_datagram.h"

namespace harnwick {
namespace {

using Clock = std::chrono::steady_clock;

void BM_DecodeBurst60(benchmark::State& state) {
  const std::uint16_t port = free_udp_port();
  std::mutex mutex;
  std::condition_variable cv;
  std::string awaited;  // the message of the burst's last decode
  Clock::time_point published{};
  std::size_t json_bytes = 0;
  auto worker = start_udp_listener(UdpConfig{"127.0.0.1", port}, false, UdpUpdateCallback([&](UdpView v) {
                                     const std::string json = udp_view_json(v);
                                     const auto now = Clock::now();
                                     std::lock_guard lock(mutex);
                                     if (!v.decodes.empty() && v.decodes.front().message == awaited) {
                                       published = now;
                                       json_bytes = json.size();
                                       cv.notify_all();
                                     }
                                   }));
  if (!wait_until([&] { return udp_view(*worker).link == LinkState::Online; })) {
    state.SkipWithError("the listener did not bind");
    return;
  }
  auto sender = UdpSocket::open();
  if (!sender.ok()) {
    state.SkipWithError("no socket");
    return;
  }
  static const char* kMessages[] = {"CQ DX G4ABC IO83", "G4ABC M0TEST R-07", "CQ POTA Z1AV FN31", "CQ JA1XYZ PM95"};
  std::uint64_t burst = 0;
  for (auto _ : state) {
    ++burst;
    std::vector<std::string> datagrams;
    for (int i = 0; i < 60; ++i) {
      std::string text = std::string(kMessages[i % 4]) + " " + std::to_string(burst) + "/" + std::to_string(i);
      datagrams.push_back(wsjtx_decode("WSJT-X", true, 45000000 + std::uint32_t(i) * 15, -20 + i % 30, 0.1 * (i % 7),
                                       200 + 40 * std::uint32_t(i), "~", text));
    }
    {
      std::lock_guard lock(mutex);
      awaited = std::string(kMessages[59 % 4]) + " " + std::to_string(burst) + "/59";
      published = {};
    }
    Clock::time_point last_sent{};
    for (const auto& d : datagrams) {
      (void)sender.value().send_to(kIpv4Loopback, port, d);
      last_sent = Clock::now();
    }
    std::unique_lock lock(mutex);
    if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return published != Clock::time_point{}; })) {
      state.SkipWithError("the burst's last decode never arrived");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(published - last_sent).count());
  }
  state.counters["view_json_bytes"] = double(json_bytes);
  state.counters["decodes_in_view"] = double(udp_view(*worker).decodes.size());
  worker->stop();
}
BENCHMARK(BM_DecodeBurst60)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace harnwick
