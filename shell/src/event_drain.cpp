#include "shell/event_drain.h"

namespace harnwick {

EventDrain::Turn EventDrain::sent(std::size_t calls) {
  unanswered_ = calls;
  return ++turn_;
}

bool EventDrain::answered(Turn turn) {
  if (turn != turn_ || unanswered_ == 0) return false;
  return --unanswered_ == 0;
}

bool EventDrain::reset() {
  ++turn_;  // answers still owed belong to no batch now
  if (unanswered_ == 0) return false;
  unanswered_ = 0;
  return true;
}

}  // namespace harnwick
