// What the program's command dispatcher and the commands need of the desktop shell.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/app_handle.h"
#include "shell/reply.h"
#include "shell/state_registry.h"
#include "shell/task_pool.h"

namespace harnwick {

// The shell's parts, as a dispatcher receives them. Copies share the same parts.
struct ShellServices {
  AppHandle app;
  std::shared_ptr<StateRegistry> states;
  std::shared_ptr<TaskPool> commands;  // asynchronous command pool: a fixed set of threads
  std::shared_ptr<TaskPool> blocking;  // blocking pool: grows for work that waits
  // What the shell found at start that the operator must know (another running copy of the
  // program could not be ruled out), for the page to show; none when all is well.
  std::optional<std::string> start_notice;
};

// The program's dispatcher: takes one call over and answers true when it handled it (it then
// answers through the call's reply), false when the name is not its own (the shell then fails
// the call with command_not_found_text).
using Dispatcher = std::function<bool(PageCall call)>;

}  // namespace harnwick
