// When events go to the page: the waiting line (PendingEvents) with the turns of the drain that
// hands them over, kept apart from the UI toolkit so that the decisions can be tested alone.
//
// The drain runs on the UI thread, one batch at a time: a scheduled drain takes every waiting
// event and hands each to the page as one call; the page's answer to the batch's last call
// schedules the next drain. So at most one drain is scheduled, and at most one batch waits for
// answers. When the page goes away (its web process died), the answers it still owed never come:
// reset() forgets them, so that a stale answer arriving later changes nothing, and the drain
// goes on.
//
// Thread-safety: push() may be called from any thread; every other member on the UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/pending_events.h"

namespace harnwick {

class EventDrain {
 public:
  // Names one batch handed to the page; its answers carry it.
  using Turn = std::uint64_t;

  explicit EventDrain(std::size_t capacity = PendingEvents::kDefaultCapacity) : pending_(capacity) {}

  // Queues one event (see PendingEvents::push). True when the caller must schedule the drain.
  bool push(std::string_view name, std::string_view item, std::string payload) {
    return pending_.push(name, item, std::move(payload));
  }

  // The scheduled drain: every waiting event, in their turns. Nothing: the drain has ended, and
  // the next push() asks for a new one.
  std::vector<PendingEvent> take() { return pending_.take(); }

  // The events just taken went to the page as `calls` calls (at least one); each call's answer
  // is reported with answered() and the turn returned here.
  Turn sent(std::size_t calls);

  // One call of `turn` was answered (or failed). True when it was the last unanswered call of
  // the current batch: the caller must schedule the drain. An answer of a batch forgotten by
  // reset() changes nothing.
  bool answered(Turn turn);

  // The page has gone: the answers of the batch it had are forgotten. True when the caller must
  // schedule the drain (a batch was waiting for answers, so no drain is scheduled); false when a
  // drain is scheduled already or none is needed.
  bool reset();

  std::size_t waiting() const { return pending_.waiting(); }

 private:
  PendingEvents pending_;
  Turn turn_ = 0;               // the current batch's turn
  std::size_t unanswered_ = 0;  // its calls the page has not answered yet
};

}  // namespace harnwick
