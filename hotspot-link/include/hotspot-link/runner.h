// The worker loop with its back-off, the interruptible wait, and the handle of a running family
// of workers (all hotspots, or all radios).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hotspot-link/shared_state.h"
#include "hotspot-link/source.h"

namespace harnwick {

// The four durations a family runs with (both families use the defaults).
struct RunnerTiming {
  std::chrono::milliseconds initial_backoff{2000};  // first wait after a failure; wait after a healthy session
  std::chrono::milliseconds max_backoff{30000};     // the longest wait between sessions
  std::chrono::milliseconds healthy_session{30000}; // a session at least this long resets the back-off
  std::chrono::milliseconds tick_period{1000};      // period of the family's ticker
};

// The slice in which every wait looks at its stop flag.
inline constexpr std::chrono::milliseconds kStopSlice{25};

// Waits for `duration` in slices of at most 25 ms, testing `stop` before every slice (also the
// first). Returns true when the whole duration passed, false as soon as `stop` is found set.
bool sleep_unless_stopped(const StopFlag& stop, std::chrono::nanoseconds duration);

// The clock and the wait a worker uses; tests replace them to check exact back-off durations
// without sleeping.
struct WorkerClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<bool(const StopFlag&, std::chrono::nanoseconds)> wait;

  // steady_clock::now and sleep_unless_stopped.
  static WorkerClock real();
};

// What differs between the hotspot and the radio worker.
template <typename Item>
struct WorkerSteps {
  // Under the state's lock: mark connecting (no detail); then, unlocked, publish.
  std::function<void()> mark_connecting;
  // Under the state's lock: mark offline with the detail (and, for hotspots, the authentication
  // flag); then, unlocked, publish.
  std::function<void(const std::string& detail, bool auth_failed)> mark_offline;
  // The item handler handed to Source::run.
  typename Source<Item>::Emit emit;
  // The detail shown when a session returns no failure although the family was not stopped.
  std::string fallback_text;
};

// The body of one worker thread: connecting, one session, offline, back-off wait, and again,
// until `stop` is set. Waits of 2, 4, 8, 16, 30, 30 ... s follow quick failures; a session that
// lasted at least `healthy_session` is followed by `initial_backoff`, and the back-off after a
// wait is always twice that wait (at most `max_backoff`). A stop during a session or a wait ends
// the worker without marking or publishing anything more.
template <typename Item>
void run_worker(Source<Item>& source, const StopFlag& stop, const WorkerSteps<Item>& steps,
                const RunnerTiming& timing, const WorkerClock& clock = WorkerClock::real());

// The handle of one running family. Made with all threads running; never restarted.
// Thread bodies never let an exception escape: a faulty worker ends only itself.
template <typename State>
class Runner {
 public:
  Runner() : stop_flag(std::make_shared<StopFlag>(false)) {}
  ~Runner() { stop(); }
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // The workers' shared states, in worker order (the order of the enabled entries).
  std::vector<SharedState<State>> states;
  // The workers' stop actions, in the same order.
  std::vector<Killer> killers;
  // The worker threads in worker order, then the ticker.
  std::vector<std::thread> threads;
  std::shared_ptr<StopFlag> stop_flag;

  // Sets the stop flag, calls every Killer, then joins every thread in order. Calling it again
  // (or destroying the Runner afterwards) is harmless.
  void stop() {
    std::lock_guard lock(stop_mutex_);
    stop_flag->store(true);
    for (const auto& k : killers) k();
    std::vector<std::thread> taken;
    taken.swap(threads);
    for (auto& t : taken) {
      if (t.joinable()) t.join();
    }
  }

 private:
  std::mutex stop_mutex_;
};

// Starts `body` on a new thread; an exception escaping it ends only that thread. Returns an
// empty (not joinable) thread when no thread could be created.
std::thread start_guarded_thread(std::function<void()> body);

// ---------------------------------------------------------------------------------------------

template <typename Item>
void run_worker(Source<Item>& source, const StopFlag& stop, const WorkerSteps<Item>& steps,
                const RunnerTiming& timing, const WorkerClock& clock) {
  using std::chrono::nanoseconds;
  nanoseconds backoff = timing.initial_backoff;
  while (!stop.load()) {
    steps.mark_connecting();
    const auto started = clock.now();
    SessionResult result = source.run(stop, steps.emit);
    if (stop.load()) return;
    std::string detail = steps.fallback_text;
    bool auth = false;
    if (result) {
      detail = result->message;
      auth = result->kind == FailureKind::auth;
    }
    steps.mark_offline(detail, auth);
    auto length = clock.now() - started;
    if (length < nanoseconds::zero()) length = nanoseconds::zero();
    const nanoseconds wait = length >= timing.healthy_session ? nanoseconds(timing.initial_backoff) : backoff;
    if (!clock.wait(stop, wait)) return;
    backoff = std::min<nanoseconds>(wait * 2, timing.max_backoff);
  }
}

}  // namespace harnwick
