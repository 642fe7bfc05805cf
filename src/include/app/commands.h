// The page's commands: the dispatcher that recognises their names, starts each as a task of the
// shell's command pool (or runs open_url in place), and the bodies that decode the arguments,
// call the Core and answer with JSON or an error text.
#pragma once

#include <array>
#include <string_view>

#include "app/open_url.h"
#include "hotspot-link/online/http_get.h"
#include "hotspot-link/online/ping.h"
#include "hotspot-link/online/update_check.h"
#include "shell/shell_services.h"

namespace harnwick {

// The name under which the Core is registered with the shell's state registry.
inline constexpr std::string_view kCoreStateName = "core";

// The 19 names, in the order the program declares them.
inline constexpr std::array<std::string_view, 19> kCommandNames = {
    "get_state",     "set_demo",      "retry_now",   "save_hotspot", "remove_hotspot",    "install_key", "save_radio",
    "remove_radio",  "setup_key",     "qrz_lookup",  "save_qrz",     "save_meshcore",     "save_ftm400", "ping_hosts",
    "list_serial_ports", "save_udp",  "save_callsign", "check_update", "open_url"};

// At most this many hosts of one ping_hosts call are pinged.
inline constexpr std::size_t kPingLimit = 16;

// What the dispatcher works with: the shell's parts, the link opener, and how the utility
// commands reach the outside (tests give stand-ins).
struct CommandContext {
  ShellServices shell;
  LinkOpener links = LinkOpener::program_default();
  const HttpGet* website = &website_http_get();  // the vendor's web site, for check_update
  std::string update_address = update_file_address();
  PingOptions ping = {};
};

// Takes one page call: false (nothing answered) for a name that is not a command, compared
// exactly; open_url runs to its end here; every other command becomes one task of the command
// pool and this returns at once. Called on the shell's UI thread.
bool dispatch_command(const CommandContext& context, PageCall call);

// dispatch_command bound to a context, as the shell takes it.
Dispatcher make_dispatcher(CommandContext context);

}  // namespace harnwick
