// A page call and its reply channel: the page's command name, its arguments, and the one answer
// the call gets.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/json_value.h"

namespace harnwick {

// One answer to the page: a JSON text on success, else the error text (the shell hands it to the
// page as a JSON string, and the page's call fails with it).
struct CallOutcome {
  bool ok = false;
  std::string text;

  static CallOutcome success(std::string json) { return CallOutcome{true, std::move(json)}; }
  static CallOutcome failure(std::string message) { return CallOutcome{false, std::move(message)}; }
  bool operator==(const CallOutcome&) const = default;
};

// The answer of a call whose every reply handle went away unanswered.
inline constexpr std::string_view kDroppedReplyText = "The command ended without an answer.";

// The reply channel of one call. Copies are handles to one channel, which answers exactly once:
// the first settle() delivers, later ones are ignored, and when the last handle goes without an
// answer the call fails with kDroppedReplyText. Thread-safe.
class Reply {
 public:
  using Deliver = std::function<void(CallOutcome)>;

  // `deliver` is called exactly once, on the thread that settles (or drops) the reply; a
  // delivery that throws is dropped.
  explicit Reply(Deliver deliver);

  // Answers the call; false when it was answered already (nothing is delivered then).
  bool settle(CallOutcome outcome) const;
  bool resolve(std::string json) const { return settle(CallOutcome::success(std::move(json))); }
  bool reject(std::string message) const { return settle(CallOutcome::failure(std::move(message))); }

 private:
  struct Channel;
  std::shared_ptr<Channel> channel_;
};

// The arguments of a page call as the shell received them: a parsed JSON value (the page sends an
// object), no argument object at all, or raw bytes (never sent by the page).
struct CallArgs {
  enum class Form { Json, None, Bytes };
  Form form = Form::None;
  JsonValue value;

  static CallArgs json(JsonValue v) { return CallArgs{Form::Json, std::move(v)}; }
  static CallArgs none() { return CallArgs{}; }
  static CallArgs bytes() { return CallArgs{Form::Bytes, JsonValue()}; }
};

// One call from the page, handed whole to the program's dispatcher.
struct PageCall {
  std::string command;
  CallArgs args;
  Reply reply;
};

// The shell's own answer to a name that no dispatcher took: "Command {name} not found".
std::string command_not_found_text(std::string_view name);

}  // namespace harnwick
