// The stop signals (SIGTERM, SIGINT, SIGHUP) seen on the GTK main loop, so that a `kill`, Ctrl+C,
// a closed terminal or a logout ends the program as closing its window does.
//
// Thread-safety: make and destroy a watch on the thread that runs the default main context (the
// UI thread); its callback runs there. One watch at a time.
#pragma once

#include <functional>

namespace harnwick {

class StopSignalWatch {
 public:
  // Starts watching the stop signals that were not ignored when the program started (see
  // signal_ignored()). The first one to arrive calls `on_stop` once, from the default main
  // context; every later one is ignored.
  explicit StopSignalWatch(std::function<void()> on_stop);
  // `on_stop` is not called any more. The signals stay caught for the rest of the process's
  // life: one arriving during the exit that follows is ignored instead of ending the process.
  ~StopSignalWatch();
  StopSignalWatch(const StopSignalWatch&) = delete;
  StopSignalWatch& operator=(const StopSignalWatch&) = delete;

 private:
  static int on_signal(void* unused);  // a GLib source callback; keeps the source

  std::function<void()> on_stop_;
  bool stopped_ = false;
};

}  // namespace harnwick
