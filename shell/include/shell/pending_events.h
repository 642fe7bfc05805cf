// Events waiting for the page: at most one per event name and item, so a flood of events costs a
// bounded amount of memory and the page still ends in the state it would have reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace harnwick {

// One event on its way to the page. `item` names what the payload describes within its event
// name (a hotspot's or a radio's id); empty when the payload is the whole of its part.
struct PendingEvent {
  std::string name;
  std::string item;
  std::string payload;
  bool operator==(const PendingEvent&) const = default;
};

// The line of events waiting for delivery. A newer event replaces the waiting one with the same
// name and item, and takes over its turn: the item keeps the place it got when it first had
// something waiting, so a part that changes all the time is still delivered as early as its
// first change would have been, and never pushes the others back. Events of different names or
// items never replace each other. At most `capacity` events wait; an event for a new name and
// item when the line is full is dropped (counted; the page makes it good with its next full
// state).
//
// Delivery: push() answers true when the caller has to schedule a drain, which is when no drain
// is scheduled yet. The drain calls take(), delivers what it got and calls take() again (at once
// or when the delivery has gone through) until take() gives nothing: that ends the drain, and the
// next push() asks for a new one. So at most one drain is scheduled at any time.
//
// Thread-safety: every member may be called from any thread at the same time (one mutex, held
// only to move strings in and out).
class PendingEvents {
 public:
  // Far more than the program's parts (five events, one item per hotspot and radio).
  static constexpr std::size_t kDefaultCapacity = 256;

  explicit PendingEvents(std::size_t capacity = kDefaultCapacity);

  // Queues one event, replacing the waiting one of the same name and item in its place. True
  // when the caller must schedule a drain; false when one is scheduled already or the event was
  // dropped because `capacity` other events wait.
  bool push(std::string_view name, std::string_view item, std::string payload);

  // Takes every waiting event, in their turns. Nothing: the drain ends (until the next push).
  std::vector<PendingEvent> take();

  // Events waiting now; events dropped for want of room since the start.
  std::size_t waiting() const;
  std::uint64_t dropped() const;

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::vector<PendingEvent> line_;
  bool draining_ = false;
  std::uint64_t dropped_ = 0;
};

}  // namespace harnwick
