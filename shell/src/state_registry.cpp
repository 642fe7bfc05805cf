/*
 * Builds the error text for a command whose state field is not registered, naming both the field
 * and the command.
 */
#include "shell/state_registry.h"

namespace harnwick {

std::string state_missing_text(std::string_view state, std::string_view command) {
  std::string out = "state not managed for field `";
  out += state;
  out += "` on command `";
  out += command;
  out += "`. Register the state with the shell before any command that uses it is called.";
  return out;
}

}  // namespace harnwick
