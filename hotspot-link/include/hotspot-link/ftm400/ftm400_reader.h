// The FTM-400 worker: the serial reader thread (or the demo feed), the ticker that notices
// silence, and the handle through which the application core stops it and reads its view.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hotspot-link/ftm400/ftm400_state.h"
#include "hotspot-link/ftm400/ftm400_view.h"
#include "hotspot-link/runner.h"
#include "hotspot-link/source.h"
#include "settings/link_state.h"
#include "settings/records.h"

namespace harnwick {

// The reader's timing: the serial read time-out, the first pause after a failure (doubled up to
// twice the cap after each failed open), and the ticker's period.
inline constexpr std::chrono::milliseconds kFtm400ReadTimeout{500};
inline constexpr std::chrono::seconds kFtm400FirstPause{3};
inline constexpr std::chrono::seconds kFtm400PauseCap{15};
inline constexpr std::chrono::seconds kFtm400TickPeriod{2};

// Locks the state, hands its view at `now` to `publish` and unlocks.
void publish_ftm400(const Ftm400StateRef& state, const Ftm400UpdateCallback& publish, MonoInstant now);

// Locks the state, sets the link and its detail and publishes, all under one hold of the lock.
void set_ftm400_link(const Ftm400StateRef& state, LinkState link, std::optional<std::string> detail,
                     const Ftm400UpdateCallback& publish, MonoInstant now);

// The body of the reader thread: opens the configured port (name trimmed, configured baud, 8N1,
// no flow control), splits what arrives into lines for Ftm400State::handle_line and publishes once
// per chunk that changed the view; on a failed open, a read error or a hang-up shows offline with
// the reason, waits (3, 6, 12, 24, 30, 30 ... s after failed opens; 3 s after a connection) and
// tries again. Never writes to the port. Returns when `stop` is seen, without changing the state.
void run_ftm400_reader(FtmConfig config, Ftm400StateRef state, const StopFlag& stop, Ftm400UpdateCallback publish,
                       const WorkerClock& clock = WorkerClock::real());

// The body of the ticker thread: every 2 s computes `quiet` and publishes when it changed since
// the previous turn (which starts as false). Returns when the wait reports `stop`.
void ftm400_ticker(Ftm400StateRef state, const StopFlag& stop, Ftm400UpdateCallback publish,
                   const WorkerClock& clock = WorkerClock::real());

// The handle of one running worker. Made with all threads running; never restarted. Thread-safe:
// stop() may be called from any thread, any number of times.
class Ftm400Worker {
 public:
  explicit Ftm400Worker(Ftm400StateRef state)
      : state(std::move(state)), stop_flag(std::make_shared<StopFlag>(false)) {}
  ~Ftm400Worker() { stop(); }
  Ftm400Worker(const Ftm400Worker&) = delete;
  Ftm400Worker& operator=(const Ftm400Worker&) = delete;

  // Sets the stop flag, then joins every thread in start order and forgets them.
  void stop();

  Ftm400StateRef state;
  std::shared_ptr<StopFlag> stop_flag;
  // The reader or the demo feed (if any), then the ticker.
  std::vector<std::thread> threads;

 private:
  std::mutex stop_mutex_;
};

// Starts the worker: in demo mode the demo feed, else with a configuration the reader, else no
// reader; in every case the ticker. An unconfigured worker stays "connecting" and unconfigured.
std::unique_ptr<Ftm400Worker> start_ftm400(std::optional<FtmConfig> config, bool demo, Ftm400UpdateCallback publish);

// The worker's view at the current instant, taken under its state's lock.
Ftm400View ftm400_view(const Ftm400Worker& worker);

}  // namespace harnwick
