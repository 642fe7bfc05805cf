#include "window/run.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "app/commands.h"
#include "app/startup.h"
#include "common/text.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/sized_thread.h"
#include "window/embedded.h"

namespace harnwick {

ShellConfig shell_config() {
  ShellConfig config;
  config.title = std::string(kProductName);
  config.identifier = std::string(kAppIdentifier);
  config.width = kWindowWidth;
  config.height = kWindowHeight;
  config.min_width = kWindowMinWidth;
  config.min_height = kWindowMinHeight;
  config.page = stored_page_assets();
  config.start_path = "/index.html";
  config.bridge_script = std::string(bridge_script_source());
  config.content_policy = std::string(trim(content_security_policy()));
  config.icons = {icon_16(), icon_24(), icon_32(), icon_48(), icon_64(), icon_128(), icon_256()};
  const auto policy = env_var("HARNWICK_HARDWARE_ACCELERATION");
  if (policy == "always") config.acceleration = Acceleration::Always;
  if (policy == "never") config.acceleration = Acceleration::Never;
  // Without a configuration folder there are no settings to guard: set-up reports that itself.
  if (auto dir = user_config_dir()) config.instance_file = settings_path_in(dir.value());
  return config;
}

Status setup(const ShellServices& shell) {
  auto core = setup_core(shell);
  if (!core) return Error{core.error()};
  return ok_status();
}

void on_run_event(const ShellServices& shell, RunEvent event) {
  if (event != RunEvent::Exit) return;
  // The Core's shutdown ends every child process first (its set-up gave it Process::end_all), so
  // it never waits out a key install's SSH client or the key generator.
  if (shell.states) shutdown_registered_core(*shell.states);
  // Also without a Core: what a command still waits for (a ping) ends now, rather than keep the
  // exit waiting for it or outlive the program.
  Process::end_all();
}

int run(std::function<void(WebKitWebView*)> on_web_view) {
  std::optional<ShellConfig> config;
  std::string assembly_error;
  const Status started = run_on_sized_thread(kConfigStackBytes, [&] {
    try {
      config = shell_config();
    } catch (const std::exception& e) {
      assembly_error = e.what();
    }
  });
  if (!started) {
    std::fprintf(stderr, "%s\n", std::string(kConfigThreadText).c_str());
    return kFatalStatus;
  }
  if (!config) {
    std::fprintf(stderr, "the shell configuration could not be assembled: %s\n", assembly_error.c_str());
    return kFatalStatus;
  }

  ShellHooks hooks;
  hooks.setup = setup;
  hooks.make_dispatcher = [](const ShellServices& services) {
    return make_dispatcher(CommandContext{services, LinkOpener::program_default()});
  };
  hooks.on_run_event = on_run_event;
  hooks.on_web_view = std::move(on_web_view);
  return run_shell(*config, std::move(hooks));
}

}  // namespace harnwick
