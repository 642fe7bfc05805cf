// The program's start: the shell configuration, the set-up and exit hooks that tie the Core to
// the desktop shell, and run(), which builds the shell and runs its event loop.
#pragma once

#include <functional>
#include <string_view>

#include "common/result.h"
#include "shell-gtk/gtk_shell.h"

namespace harnwick {

inline constexpr std::string_view kProductName = "Harnwick";
inline constexpr int kWindowWidth = 1180;
inline constexpr int kWindowHeight = 780;
inline constexpr int kWindowMinWidth = 760;
inline constexpr int kWindowMinHeight = 520;
// The configuration is assembled on a thread with a stack of this size.
inline constexpr std::size_t kConfigStackBytes = 8388608;
inline constexpr std::string_view kConfigThreadText = "unable to create thread with 8MiB stack";

// The compiled-in shell configuration: names, the one window, the stored page, the bridge and
// the icons; the acceleration policy from HARNWICK_HARDWARE_ACCELERATION ("always", "never";
// anything else: chosen by the renderer).
ShellConfig shell_config();

// The set-up hook: the Core built on the settings in the user's configuration folder and
// registered as the application state "core"; fails with "no config folder: {error}".
Status setup(const ShellServices& shell);

// The run-event callback: at exit, shuts the registered Core down; nothing otherwise.
void on_run_event(const ShellServices& shell, RunEvent event);

// Builds the shell (configuration assembled on an 8 MiB-stack thread) and runs its event loop
// on the calling thread. Returns the process's exit status: 0 after the window closed, 101 after
// a fatal start-up failure (its text on standard error). `on_web_view` is for tests only.
int run(std::function<void(WebKitWebView*)> on_web_view = {});

}  // namespace harnwick
