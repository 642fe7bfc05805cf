// Set-up and exit as the desktop shell calls them, without any window: the settings path, the
// Core built and registered as the application state "core", and the Core stopped at exit.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "app/core.h"
#include "common/result.h"
#include "shell/shell_services.h"

namespace harnwick {

// The program's version text, shown in every state snapshot.
inline constexpr std::string_view kVersion = "0.0.24";
// The application identifier: the name of the program's own configuration folder.
inline constexpr std::string_view kAppIdentifier = "com.zav.harnwick";

// "{configuration folder}/com.zav.harnwick/settings.json" under `config_dir`.
std::filesystem::path settings_path_in(const std::filesystem::path& config_dir);

// The set-up hook's work: finds the configuration folder (failing with "no config folder:
// {error}"), makes the hotspot callback on the shell's application handle, builds the Core with
// kVersion and registers it as "core". Every worker runs when it returns.
// Without `deps`, CoreDeps::production with the shell's application handle, and the Core's
// shutdown ends every child process of the program (Process::end_all) before it waits for a key
// command.
Result<std::shared_ptr<Core>> setup_core(const ShellServices& shell, std::optional<CoreDeps> deps = std::nullopt);
// The same with the configuration folder given (tests, and shells that find it themselves).
std::shared_ptr<Core> setup_core_in(const ShellServices& shell, const std::filesystem::path& config_dir,
                                    std::optional<CoreDeps> deps = std::nullopt);

// The exit hook's work: shuts the registered Core down (every worker family stopped and
// joined, the children of its key commands ended as its dependencies say); nothing when no Core
// is registered. Call it before the shell stops its task pools.
void shutdown_registered_core(const StateRegistry& states);

}  // namespace harnwick
