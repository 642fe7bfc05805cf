/*
 * Coalescing events waiting for the page. push() replaces a waiting payload in its place or
 * appends a new event, and take() swaps out the whole line. The draining_ flag is set by every
 * accepted push and cleared only by an empty take, so exactly one caller schedules each drain.
 */
#include "shell/pending_events.h"

#include <algorithm>
#include <utility>

namespace harnwick {

// A capacity of 0 becomes 1, so at least one event can wait.
PendingEvents::PendingEvents(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

bool PendingEvents::push(std::string_view name, std::string_view item, std::string payload) {
  std::string replaced;  // freed after the lock is released
  std::lock_guard lock(mutex_);
  auto same = std::find_if(line_.begin(), line_.end(),
                           [&](const PendingEvent& e) { return e.name == name && e.item == item; });
  if (same != line_.end()) {
    replaced = std::exchange(same->payload, std::move(payload));
  } else if (line_.size() >= capacity_) {
    ++dropped_;
    return false;
  } else {
    line_.push_back(PendingEvent{std::string(name), std::string(item), std::move(payload)});
  }
  // Only the push that finds draining_ false answers true: push, push gives true then false.
  return !std::exchange(draining_, true);
}

std::vector<PendingEvent> PendingEvents::take() {
  std::vector<PendingEvent> out;
  std::lock_guard lock(mutex_);
  out.swap(line_);
  // A non-empty take keeps draining_ set, so events pushed while this batch is delivered wait for
  // the drain's next take.
  if (out.empty()) draining_ = false;
  return out;
}

std::size_t PendingEvents::waiting() const {
  std::lock_guard lock(mutex_);
  return line_.size();
}

std::uint64_t PendingEvents::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

}  // namespace harnwick
