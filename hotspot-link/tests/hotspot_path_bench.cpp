// The hotspot worker's real path for one reconnection burst: the agent's bytes on a pipe, the
// session's line reading, the engine, and the views handed to the UpdateCallback. The burst is
// what a Pi sends at each connection: configuration lines, 40,000 "#TG" rows, "#FILE", 200
// replayed log lines, "#LIVE" and the first status group.
//
//   BM_BurstWarm        a new engine in a process that has run bursts before
//   BM_BurstReconnect   the same burst again to the engine that already took it
//   BM_BurstFreshProcess  the first burst of a new process (this program started again with
//                         --first-burst); the counters give its CPU time (both threads) and
//                         page faults, and the same burst in a new process whose heap was touched
//                         beforehand, so the difference is the cost of touching new memory for
//                         the first time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hotspot-link/engine.h"
#include "hotspot-link/hotspot_workers.h"
#include "hotspot-link/ssh_source.h"
#include "platform/process.h"

namespace harnwick {
namespace {

std::string join(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s.append(p);
  return s;
}

// The bytes of one reconnection burst.
std::string burst_bytes() {
  std::string b =
      "#CFG dmr_address=44.131.4.1\n#DMRHOST BM_2341_UK 0000 44.131.4.1 pw 62031\n"
      "#CFG RXFrequency=430800000\n#CFG TXFrequency=438000000\n#CFG ysf_startup=UK-Fusion\n"
      "#TG # BrandMeister talkgroups\n";
  for (int id = 1; id < 40000; ++id) {
    b += join({"#TG ", std::to_string(id * 7 + 90), ";0;Talkgroup number ", std::to_string(id), ";;\n"});
  }
  b += "#FILE /var/log/pi-star/MMDVM-2026-12-14.log\n";
  for (int i = 0; i < 100; ++i) {
    const std::string slot = std::to_string(1 + i % 2);
    const std::string tg = std::to_string((i % 50) * 7 + 97);
    const std::string minute = join({i % 60 < 10 ? "0" : "", std::to_string(i % 60)});
    const std::string who = join({"M0ABC-", std::to_string(i)});
    b += join({"M: 2026-12-14 10:", minute, ":00.000 DMR Slot ", slot, ", received network voice header from ", who,
               " to TG ", tg, "\n"});
    b += join({"M: 2026-12-14 10:", minute, ":04.500 DMR Slot ", slot,
               ", received network end of voice transmission from ", who, " to TG ", tg,
               ", 4.5 seconds, 0% packet loss, BER: 0.0%\n"});
  }
  b += "#LIVE\n#DATE 2026-12-14 10:01:00.000\n#HEALTH temp=47200 load=0.15 up=123456 mem=37 disk=52\n"
       "#YSFLINK M: 2026-12-14 09:00:00.000 Linked to UK-Fusion\n#HB\n";
  return b;
}

// Sends `bytes` through a pipe (a writer thread, as the SSH client writes) into the session's
// line reading and the hotspot worker's line handler; returns the number of views published.
std::size_t run_burst(const std::string& bytes, const HotspotEngineRef& engine) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
  ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  std::thread writer([&] {
    std::string_view rest = bytes;
    while (!rest.empty()) {
      const ssize_t n = ::write(fds[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fds[1]);
  });
  std::size_t views = 0;
  const HotspotUpdateCallback publish([&views](HotspotView v) {
    benchmark::DoNotOptimize(v);
    ++views;
  });
  const StopFlag stop{false};
  LineReader reader(fds[0]);
  read_client_lines(reader, stop, [] { return false; },
                    [&](const std::string& line) { on_hotspot_line(engine, publish, line); });
  writer.join();
  ::close(fds[0]);
  return views;
}

HotspotEngineRef new_engine() { return make_shared_state<HotspotEngine>("shack", "Shack", "pi.local", false); }

void BM_BurstWarm(benchmark::State& state) {
  const std::string bytes = burst_bytes();
  std::size_t views = 0;
  for (auto _ : state) {
    const HotspotEngineRef engine = new_engine();
    engine->value.set_link_state(LinkState::Connecting, std::nullopt, false);
    views = run_burst(bytes, engine);
  }
  state.counters["views"] = static_cast<double>(views);
}
BENCHMARK(BM_BurstWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BurstReconnect(benchmark::State& state) {
  const std::string bytes = burst_bytes();
  const HotspotEngineRef engine = new_engine();
  run_burst(bytes, engine);
  for (auto _ : state) {
    engine->value.set_link_state(LinkState::Offline, "Connection to the Pi dropped.", false);
    engine->value.set_link_state(LinkState::Connecting, std::nullopt, false);
    run_burst(bytes, engine);
  }
}
BENCHMARK(BM_BurstReconnect)->Unit(benchmark::kMillisecond)->UseRealTime();

// The child's report: the burst's time and CPU time in microseconds and its minor page faults.
struct FirstBurst {
  double us = 0;
  long faults = 0;
  double cpu_us = 0;
};

FirstBurst first_burst_in_new_process(bool pretouch) {
  SpawnOptions o;
  o.program = "/proc/self/exe";
  o.args = {"--first-burst"};
  if (pretouch) o.args.push_back("--pretouch");
  o.std_out = StdStream::pipe;
  o.std_err = StdStream::null;
  auto p = Process::spawn(o);
  if (!p) std::abort();
  std::string out;
  std::string err;
  read_outputs_to_end(*p.value(), out, err);
  p.value()->wait();
  FirstBurst r;
  if (std::sscanf(out.c_str(), "%lf %ld %lf", &r.us, &r.faults, &r.cpu_us) != 3) std::abort();
  return r;
}

void BM_BurstFreshProcess(benchmark::State& state) {
  double faults = 0;
  double cpu_us = 0;
  double pretouched_us = 0;
  double pretouched_faults = 0;
  for (auto _ : state) {
    const FirstBurst cold = first_burst_in_new_process(false);
    state.SetIterationTime(cold.us / 1e6);
    const FirstBurst touched = first_burst_in_new_process(true);
    faults += static_cast<double>(cold.faults);
    cpu_us += cold.cpu_us;
    pretouched_us += touched.us;
    pretouched_faults += static_cast<double>(touched.faults);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["page_faults"] = faults / n;
  state.counters["cpu_ms"] = cpu_us / n / 1000.0;
  state.counters["pretouched_ms"] = pretouched_us / n / 1000.0;
  state.counters["pretouched_faults"] = pretouched_faults / n;
}
BENCHMARK(BM_BurstFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

rusage self_usage() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u;
}

double cpu_us(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The child: one burst, timed from the first byte written to the last view published.
int first_burst_child(bool pretouch) {
  const std::string bytes = burst_bytes();
  if (pretouch) {
    // Keep freed memory in the heap and touch 256 MiB of it once.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 30);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    ::mallopt(M_TOP_PAD, 256 << 20);
    char* block = static_cast<char*>(std::malloc(256u << 20));
    std::memset(block, 1, 256u << 20);
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
  const HotspotEngineRef engine = new_engine();
  const rusage before = self_usage();
  const auto t0 = std::chrono::steady_clock::now();
  run_burst(bytes, engine);
  const auto t1 = std::chrono::steady_clock::now();
  const rusage after = self_usage();
  std::printf("%.1f %ld %.1f\n", std::chrono::duration<double, std::micro>(t1 - t0).count(),
              after.ru_minflt - before.ru_minflt, cpu_us(after) - cpu_us(before));
  return 0;
}

}  // namespace
}  // namespace harnwick

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--first-burst") == 0) {
    return harnwick::first_burst_child(argc >= 3 && std::strcmp(argv[2], "--pretouch") == 0);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
