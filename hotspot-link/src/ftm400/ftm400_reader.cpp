/*
 * Runs the serial side of the FTM-400 monitor. start_ftm400 builds a worker that holds the shared
 * state and a stop flag, then starts either the demo feed or the port reader, and always starts a
 * ticker thread. The reader loops through open, read and offline, backing off between failed
 * opens; read_port splits the bytes into lines and passes each one to the state. In this file
 * every change to the state and every snapshot handed to publish happens under state->mutex, and
 * Ftm400Worker::stop sets the flag and joins the threads.
 */
#include "hotspot-link/ftm400/ftm400_reader.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "hotspot-link/ftm400/demo_ftm400.h"
#include "hotspot-link/ftm400/line_splitter.h"
#include "platform/serial_port.h"

namespace harnwick {

namespace {

// For example, port COM3 and error "Access denied" give "Cannot open COM3: Access denied. Is the
// radio on ... using COM3?", with the port named twice.
std::string cannot_open_text(std::string_view port, const std::string& error) {
  std::string s = "Cannot open ";
  s.append(port).append(": ").append(error);
  s.append(". Is the radio on and the cable in, and is no other program using ").append(port).append("?");
  return s;
}

// Reads the open port until `stop` is set (returns nothing) or the link fails (returns why).
std::optional<std::string> read_port(SerialPort& port, const Ftm400StateRef& state, const StopFlag& stop,
                                     const Ftm400UpdateCallback& publish, const WorkerClock& clock) {
  LineSplitter splitter;
  char buffer[1024];
  for (;;) {
    // Checked before each read, so a set flag ends the loop even while data keeps arriving.
    if (stop.load()) return std::nullopt;
    const SerialPort::ReadResult r = port.read(buffer, sizeof buffer, kFtm400ReadTimeout, &stop);
    switch (r.status) {
      case SerialPort::ReadStatus::timeout: continue;
      case SerialPort::ReadStatus::error: return "Lost the radio: " + r.error;
      case SerialPort::ReadStatus::closed: return std::string("The serial port closed.");
      case SerialPort::ReadStatus::data: break;
    }
    bool changed = false;
    // The lock is taken per line and released before publish_ftm400 takes it again. changed
    // collects the result over the whole chunk, so one read gives at most one publish, however
    // many lines it held.
    splitter.feed(std::string_view(buffer, r.bytes), [&](std::string line) {
      std::lock_guard lock(state->mutex);
      // handle_line sits on the left of || so that it runs for every line, even after an earlier
      // line has already set changed.
      changed = state->value.handle_line(line, clock.now()) || changed;
    });
    if (changed) publish_ftm400(state, publish, clock.now());
  }
}

}  // namespace

// The callback runs while the mutex is held, so the snapshot it gets matches the state at a single
// instant.
void publish_ftm400(const Ftm400StateRef& state, const Ftm400UpdateCallback& publish, MonoInstant now) {
  std::lock_guard lock(state->mutex);
  publish(state->value.snapshot(now));
}

void set_ftm400_link(const Ftm400StateRef& state, LinkState link, std::optional<std::string> detail,
                     const Ftm400UpdateCallback& publish, MonoInstant now) {
  std::lock_guard lock(state->mutex);
  state->value.link = link;
  state->value.link_detail = std::move(detail);
  publish(state->value.snapshot(now));
}

void run_ftm400_reader(FtmConfig config, Ftm400StateRef state, const StopFlag& stop, Ftm400UpdateCallback publish,
                       const WorkerClock& clock) {
  // The trimmed name is used both for opening the port and in the error text.
  const std::string port_name(trim(config.port));
  std::chrono::nanoseconds pause = kFtm400FirstPause;
  while (!stop.load()) {
    set_ftm400_link(state, LinkState::Connecting, std::nullopt, publish, clock.now());
    std::string error;
    Result<std::unique_ptr<SerialPort>> opened = SerialPort::open(port_name, config.baud);
    if (!opened.ok()) {
      error = cannot_open_text(port_name, opened.error());
    } else {
      set_ftm400_link(state, LinkState::Online, std::nullopt, publish, clock.now());
      std::optional<std::string> failure = read_port(*opened.value(), state, stop, publish, clock);
      opened.value().reset();  // close the port before anything else
      if (failure) error = std::move(*failure);
      // Reached only after a successful open, so a link that worked and then dropped retries after
      // the shortest pause; only failed opens make the pause grow.
      pause = kFtm400FirstPause;
    }
    // On shutdown the worker returns without publishing Offline or waiting.
    if (stop.load()) return;
    {
      std::lock_guard lock(state->mutex);
      state->value.end_of_stream();
      state->value.link = LinkState::Offline;
      state->value.link_detail = std::move(error);
      publish(state->value.snapshot(clock.now()));
    }
    if (!clock.wait(stop, pause)) return;
    // The cap is applied before doubling, so the pause settles at twice kFtm400PauseCap. If the
    // first pause were 1 s and the cap 30 s, the waits would run 1, 2, 4, 8, 16, 32, 60, 60 s.
    pause = 2 * std::min<std::chrono::nanoseconds>(pause, kFtm400PauseCap);
  }
}

// Quietness changes only because time passes with no lines, and nothing else would publish that
// change. The ticker checks it each period and publishes only when it flips, starting from not
// quiet.
void ftm400_ticker(Ftm400StateRef state, const StopFlag& stop, Ftm400UpdateCallback publish,
                   const WorkerClock& clock) {
  bool previous = false;
  while (clock.wait(stop, kFtm400TickPeriod)) {
    std::lock_guard lock(state->mutex);
    const MonoInstant now = clock.now();
    const bool quiet = state->value.quiet_at(now);
    if (quiet != previous) publish(state->value.snapshot(now));
    previous = quiet;
  }
}

// stop_mutex_ makes a concurrent second call wait until the first has joined. The swap leaves
// threads empty, so a later call has nothing left to join.
void Ftm400Worker::stop() {
  std::lock_guard lock(stop_mutex_);
  stop_flag->store(true);
  std::vector<std::thread> taken;
  taken.swap(threads);
  for (auto& t : taken) {
    if (t.joinable()) t.join();
  }
}

// demo takes priority over config. With neither, only the ticker thread runs.
std::unique_ptr<Ftm400Worker> start_ftm400(std::optional<FtmConfig> config, bool demo, Ftm400UpdateCallback publish) {
  auto worker = std::make_unique<Ftm400Worker>(make_shared_state<Ftm400State>(config, demo));
  Ftm400StateRef state = worker->state;
  std::shared_ptr<StopFlag> stop = worker->stop_flag;
  if (demo) {
    worker->threads.push_back(start_guarded_thread([state, stop, publish] { run_demo_ftm400(state, publish, *stop); }));
  } else if (config) {
    worker->threads.push_back(start_guarded_thread(
        [config = *config, state, stop, publish] { run_ftm400_reader(config, state, *stop, publish); }));
  }
  worker->threads.push_back(start_guarded_thread([state, stop, publish] { ftm400_ticker(state, *stop, publish); }));
  return worker;
}

// Reads steady_clock directly rather than a WorkerClock.
Ftm400View ftm400_view(const Ftm400Worker& worker) {
  std::lock_guard lock(worker.state->mutex);
  return worker.state->value.snapshot(std::chrono::steady_clock::now());
}

}  // namespace harnwick
