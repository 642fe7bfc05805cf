/*
 * Shares one Channel among every copy of a Reply so that the call is answered once. The first
 * settle delivers its outcome. A Channel destroyed without an answer delivers the dropped-reply
 * failure instead.
 */
#include "shell/reply.h"

#include <atomic>

namespace harnwick {

struct Reply::Channel {
  explicit Channel(Deliver d) : deliver(std::move(d)) {}
  ~Channel() {
    if (!answered.exchange(true)) send(CallOutcome::failure(std::string(kDroppedReplyText)));
  }
  void send(CallOutcome outcome) {
    try {
      if (deliver) deliver(std::move(outcome));
    } catch (...) {
      // The page has gone; nobody is left to tell.
    }
  }

  Deliver deliver;
  std::atomic<bool> answered{false};
};

Reply::Reply(Deliver deliver) : channel_(std::make_shared<Channel>(std::move(deliver))) {}

bool Reply::settle(CallOutcome outcome) const {
  // The atomic exchange lets exactly one settle win across threads. Later settles return false and
  // deliver nothing.
  if (channel_->answered.exchange(true)) return false;
  channel_->send(std::move(outcome));
  return true;
}

std::string command_not_found_text(std::string_view name) {
  std::string out = "Command ";
  out += name;
  out += " not found";
  return out;
}

}  // namespace harnwick
