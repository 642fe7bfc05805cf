// The desktop shell's handle to the running application: sends events to the page and reaches
// the state registry. Cheap to copy; usable from any thread for the whole run.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "shell/state_registry.h"

namespace harnwick {

// Where events go: the shell's delivery to every web view. Implementations hand the event to
// their UI thread and return at once; they never wait for that thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // Delivers one event (name and compact JSON payload) to every web view. `item` names what the
  // payload describes within its event name (a hotspot's or a radio's id), empty for the whole of
  // its part: a sink may deliver only the newest of several events with the same name and item.
  // May throw; the handle drops any failure.
  virtual void emit(std::string_view event, std::string_view item, std::string payload_json) = 0;
};

// Thread-safe: every member may be called from any thread at the same time.
class AppHandle {
 public:
  AppHandle() = default;
  AppHandle(std::shared_ptr<EventSink> sink, std::shared_ptr<StateRegistry> states)
      : sink_(std::move(sink)), states_(std::move(states)) {}

  // Sends one event to every web view without waiting (`item` as for EventSink::emit); a failure
  // (no sink, a window gone, a sink that throws) is dropped without a trace.
  void emit(std::string_view event, std::string_view item, std::string payload_json) const noexcept;

  // The application's state registry (none for a handle made without one, or once the shell
  // has gone). The handle does not keep the registry alive: the state it holds keeps handles.
  std::shared_ptr<StateRegistry> states() const { return states_.lock(); }

 private:
  std::shared_ptr<EventSink> sink_;
  std::weak_ptr<StateRegistry> states_;
};

}  // namespace harnwick
