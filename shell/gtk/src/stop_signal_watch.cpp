#include "shell-gtk/stop_signal_watch.h"

#include <glib-unix.h>
#include <glib.h>

#include <utility>

#include "platform/stop_signals.h"

namespace harnwick {

namespace {

StopSignalWatch* g_watch = nullptr;  // the current watch; UI thread only

}  // namespace

StopSignalWatch::StopSignalWatch(std::function<void()> on_stop) : on_stop_(std::move(on_stop)) {
  // GLib gives a signal whose last source is removed back to its default action, which would
  // end the process in the middle of its exit: the sources are made once and kept.
  static const bool caught = [] {
    for (int s : kStopSignals) {
      if (!signal_ignored(s)) g_unix_signal_add(s, &StopSignalWatch::on_signal, nullptr);
    }
    return true;
  }();
  (void)caught;
  g_watch = this;
}

StopSignalWatch::~StopSignalWatch() {
  if (g_watch == this) g_watch = nullptr;
}

int StopSignalWatch::on_signal(void*) {
  StopSignalWatch* watch = g_watch;
  if (watch && !watch->stopped_) {
    watch->stopped_ = true;
    if (watch->on_stop_) watch->on_stop_();
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace harnwick
