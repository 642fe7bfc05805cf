// The desktop shell on GTK 3 and WebKitGTK: one window with one web view that shows the stored
// page on the program's own secure origin, the command bridge in that page, events from any
// thread, and the event loop on the calling thread.
//
// Thread-safety: run_shell() runs on the process's first thread, which becomes the UI thread;
// the hooks are called on it. The ShellServices it hands out are usable from any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell-gtk/page_assets.h"
#include "shell/shell_services.h"

typedef struct _WebKitWebView WebKitWebView;

namespace harnwick {

// The page's origin: a scheme of the program's own, registered as secure and CORS-enabled, so
// the origin (and the local storage kept for it) is the same on every run.
inline constexpr std::string_view kPageScheme = "harnwick";
inline constexpr std::string_view kPageOrigin = "harnwick://app";

// True for a URI on the page's own origin ("harnwick://app" followed by nothing or by '/', '?'
// or '#'). Everything else is a place the web view never goes.
bool is_page_uri(std::string_view uri);

// Whether WebKit composites with the GPU. Auto: off when the renderer is software GL (or no GL
// context can be made at all), on otherwise.
enum class Acceleration { Auto, Always, Never };

// What the program tells the shell about itself; fixed when the program is built.
struct ShellConfig {
  std::string title;            // the window title and the application name
  std::string identifier;       // names the web view's data folder under the user's data folder
  int width = 0;                // initial size, logical pixels
  int height = 0;
  int min_width = 0;            // the window cannot be made smaller
  int min_height = 0;
  std::span<const PageAsset> page;         // the stored page
  std::string start_path = "/index.html";  // the page the window opens
  std::string bridge_script;               // put into every page before its own script runs
  std::string content_policy;              // Content-Security-Policy of every stored file; none if empty
  std::vector<std::string_view> icons;     // PNG images of the window icon, one per size
  Acceleration acceleration = Acceleration::Auto;
  // The file only one running program may use (the settings; see SingleInstance); empty: no
  // such file, any number may run.
  std::filesystem::path instance_file;
};

// What the shell reports to the run-event callback: ready (the window is made and set-up has
// run), exit requested (the window is being closed; not vetoed), exit (the event loop has ended;
// the window is gone). Each is reported once.
enum class RunEvent { Ready, ExitRequested, Exit };

struct ShellHooks {
  // Runs once, on the UI thread, after the window is made and before the page loads (so before
  // any page command). A failure is fatal.
  std::function<Status(const ShellServices&)> setup;
  // Makes the program's command dispatcher from the shell's parts; called once before setup.
  std::function<Dispatcher(const ShellServices&)> make_dispatcher;
  std::function<void(const ShellServices&, RunEvent)> on_run_event;
  // Tests only: given the web view once it is made (before the page loads).
  std::function<void(WebKitWebView*)> on_web_view;
};

// The process's exit status after a fatal start-up failure.
inline constexpr int kFatalStatus = 101;

// Builds the shell and runs its event loop until the window is closed. Returns 0 after a normal
// end (after the Exit event ran and the task pools stopped); on a fatal failure writes its text
// to standard error ("error while building {title}: ..." when the shell cannot be built,
// "{title} could not start: {setup failure}" when set-up fails) and returns kFatalStatus.
// Where a program already runs for the config's instance_file, returns 0 before anything else
// is made or a hook is called: that program was asked to show its window, or this one said
// "{title} is already running." (see SingleInstance). Where that could not be ruled out, the
// services given to the hooks carry SingleInstance's notice (ShellServices::start_notice).
int run_shell(const ShellConfig& config, ShellHooks hooks);

}  // namespace harnwick
