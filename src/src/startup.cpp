/*
 * Builds the application's Core from a settings.json under the user's config folder and registers
 * it in the shell's state registry under kCoreStateName. Shutdown finds it there by the same name.
 * setup_core resolves the folder first and fails with an error if there is none; setup_core_in
 * takes the folder directly. Unless the caller passes dependencies, the Core gets program_deps.
 */
#include "app/startup.h"

#include "app/commands.h"
#include "app/events.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace harnwick {

std::filesystem::path settings_path_in(const std::filesystem::path& config_dir) {
  // For example, a config folder /home/u/.config gives
  // /home/u/.config/<kAppIdentifier>/settings.json.
  return config_dir / kAppIdentifier / "settings.json";
}

namespace {

// The program's own: the production dependencies, and at the Core's shutdown every child process
// still running ends, whichever command waits for it.
CoreDeps program_deps(const AppHandle& app) {
  CoreDeps deps = CoreDeps::production(app);
  deps.end_children = [] { Process::end_all(); };
  return deps;
}

}  // namespace

std::shared_ptr<Core> setup_core_in(const ShellServices& shell, const std::filesystem::path& config_dir,
                                    std::optional<CoreDeps> deps) {
  auto core = Core::create(settings_path_in(config_dir), std::string(kVersion), make_hotspot_update_callback(shell.app),
                           deps ? std::move(*deps) : program_deps(shell.app));
  core->set_start_notice(shell.start_notice);
  shell.states->manage(std::string(kCoreStateName), core);
  return core;
}

Result<std::shared_ptr<Core>> setup_core(const ShellServices& shell, std::optional<CoreDeps> deps) {
  auto dir = user_config_dir();
  if (!dir) return Error{"no config folder: " + dir.error()};
  return setup_core_in(shell, dir.value(), std::move(deps));
}

void shutdown_registered_core(const StateRegistry& states) {
  // Does nothing when no Core was registered, for example after setup_core failed for lack of a
  // config folder.
  if (auto core = states.get<Core>(kCoreStateName)) core->shutdown();
}

}  // namespace harnwick
