/*
 * Maps each page command name to a step that decodes its arguments and to the work that carries it
 * out, answered through the call's reply. dispatch_command answers open_url at once on the calling
 * thread. Any name in kCommands is queued on the command pool, where run_command fetches the Core
 * registered as "core" when the command needs it. It then decodes the arguments and runs the work
 * in that task or on the blocking pool. Argument errors reject the call before any work exists.
 * The work's own errors become a failure outcome, and commands that change the settings answer
 * with a fresh snapshot.
 */
#include "app/commands.h"

#include <functional>
#include <memory>

#include "app/command_args.h"
#include "app/core.h"
#include "app/result_json.h"
#include "app/startup.h"
#include "app/state_view.h"
#include "hotspot-link/ftm400/serial_ports.h"
#include "common/json_writer.h"
#include "common/text.h"

namespace harnwick {

namespace {

using Work = std::function<CallOutcome()>;
// Decodes the arguments and gives the work to run, or the argument error.
using Prepare = Result<Work> (*)(const CommandContext& context, const std::shared_ptr<Core>& core, const ArgReader& args);

// InTask work runs inside the command-pool task itself. Blocking work is handed to spawn_call on
// the blocking pool.
enum class Runs { InTask, Blocking };

struct Command {
  std::string_view name;
  Runs runs;
  Prepare prepare;
  // False for ping_hosts, list_serial_ports and check_update. For these, run_command skips the
  // registry and passes a null Core to prepare, which they ignore.
  bool stateful = true;  // takes the application state "core"
};

CallOutcome snapshot_of(const Core& core) { return CallOutcome::success(state_view_json(core.snapshot())); }

// A change followed by the snapshot, or the change's error text.
template <class T>
CallOutcome snapshot_after(const Core& core, const Result<T>& changed) {
  // The snapshot is taken only after the change succeeded, so the answer shows the new settings. A
  // failed change answers with its error text and no snapshot.
  if (!changed) return CallOutcome::failure(changed.error());
  return snapshot_of(core);
}

Result<Work> get_state(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader&) {
  return Work([core] { return snapshot_of(*core); });
}

Result<Work> set_demo(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader& args) {
  auto demo = args.yes_no("demo");
  if (!demo) return Error{demo.error()};
  // The flag is decoded before the work exists, so a bad argument is refused without touching the
  // Core.
  return Work([core, demo = demo.value()] {
    core->set_demo(demo);
    return snapshot_of(*core);
  });
}

Result<Work> retry_now(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader&) {
  return Work([core] {
    core->restart();
    return snapshot_of(*core);
  });
}

Result<Work> save_hotspot(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader& args) {
  auto hotspot = args.hotspot("hotspot");
  if (!hotspot) return Error{hotspot.error()};
  // The lambda is mutable so the captured record can be moved into save_hotspot rather than
  // copied.
  return Work([core, h = std::move(hotspot).value()]() mutable { return snapshot_after(*core, core->save_hotspot(std::move(h))); });
}

Result<Work> remove_hotspot(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader& args) {
  auto id = args.text("id");
  if (!id) return Error{id.error()};
  return Work([core, id = std::move(id).value()] { return snapshot_after(*core, core->remove_hotspot(id)); });
}

Result<Work> install_key(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader& args) {
  auto id = args.text("id");
  if (!id) return Error{id.error()};
  auto password = args.text("password");
  if (!password) return Error{password.error()};
  return Work([core, id = std::move(id).value(), password = std::move(password).value()] {
    // install_key answers with its own result JSON, not with a snapshot.
    auto result = core->install_key(id, password);
    if (!result) return CallOutcome::failure(result.error());
    return CallOutcome::success(install_result_json(result.value()));
  });
}

Result<Work> save_radio(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader& args) {
  auto radio = args.radio("radio");
  if (!radio) return Error{radio.error()};
  return Work([core, r = std::move(radio).value()]() mutable { return snapshot_after(*core, core->save_radio(std::move(r))); });
}

Result<Work> remove_radio(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader& args) {
  auto id = args.text("id");
  if (!id) return Error{id.error()};
  return Work([core, id = std::move(id).value()] { return snapshot_after(*core, core->remove_radio(id)); });
}

Result<Work> setup_key(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader&) {
  return Work([core] {
    auto info = core->key_setup();
    if (!info) return CallOutcome::failure(info.error());
    return CallOutcome::success(key_setup_info_json(info.value()));
  });
}

Result<Work> save_meshcore(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader& args) {
  auto host = args.optional_text("host");
  if (!host) return Error{host.error()};
  auto port = args.optional_port("port");
  if (!port) return Error{port.error()};
  auto read = args.optional_yes_no("readMessages");
  if (!read) return Error{read.error()};
  return Work([core, host = host.value(), port = port.value(), read = read.value()] {
    std::optional<MeshConfig> setting;
    if (host && !is_blank(*host)) setting = MeshConfig{*host, port.value_or(5000), read.value_or(true)};
    return snapshot_after(*core, core->save_meshcore(std::move(setting)));
  });
}

Result<Work> save_ftm400(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader& args) {
  auto port = args.optional_text("port");
  if (!port) return Error{port.error()};
  auto baud = args.optional_speed("baud");
  if (!baud) return Error{baud.error()};
  return Work([core, port = port.value(), baud = baud.value()] {
    std::optional<FtmConfig> setting;
    // A missing or blank port name clears the setting. Otherwise the speed defaults to 9600.
    if (port && !is_blank(*port)) setting = FtmConfig{*port, baud.value_or(9600)};
    return snapshot_after(*core, core->save_ftm400(std::move(setting)));
  });
}

Result<Work> save_udp(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader& args) {
  auto host = args.optional_text("host");
  if (!host) return Error{host.error()};
  auto port = args.optional_port("port");
  if (!port) return Error{port.error()};
  return Work([core, host = host.value(), port = port.value()] {
    std::optional<UdpConfig> setting;
    // Both host and port must be present. Leaving either out saves no decode-listener setting.
    if (host && port) setting = UdpConfig{*host, *port};
    return snapshot_after(*core, core->save_udp(std::move(setting)));
  });
}

Result<Work> save_callsign(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader& args) {
  auto call = args.text("call");
  if (!call) return Error{call.error()};
  return Work([core, call = std::move(call).value()] { return snapshot_after(*core, core->save_callsign(call)); });
}

Result<Work> qrz_lookup(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader& args) {
  auto call = args.text("call");
  if (!call) return Error{call.error()};
  // Always a success at the call level: whatever qrz_lookup returns is written into the answer's
  // JSON.
  return Work([core, call = std::move(call).value()] { return CallOutcome::success(qrz_result_json(core->qrz_lookup(call))); });
}

Result<Work> save_qrz(const CommandContext&, const std::shared_ptr<Core>& core, const ArgReader& args) {
  auto username = args.text("username");
  if (!username) return Error{username.error()};
  auto password = args.text("password");
  if (!password) return Error{password.error()};
  return Work([core, username = std::move(username).value(), password = std::move(password).value()] {
    auto result = core->save_qrz(username, password);
    if (!result) return CallOutcome::failure(result.error());
    return CallOutcome::success(qrz_result_json(result.value()));
  });
}

Result<Work> ping_hosts(const CommandContext& context, const std::shared_ptr<Core>&, const ArgReader& args) {
  auto hosts = args.texts("hosts");
  if (!hosts) return Error{hosts.error()};
  // The context's ping options are copied into the work. It starts the pings with kPingLimit, then
  // waits in collect_pings for their results.
  return Work([hosts = std::move(hosts).value(), options = context.ping] {
    return CallOutcome::success(ping_results_json(collect_pings(start_pings(hosts, kPingLimit, options))));
  });
}

Result<Work> list_serial_ports(const CommandContext&, const std::shared_ptr<Core>&, const ArgReader&) {
  return Work([] {
    JsonWriter w;
    w.begin_array();
    for (const SerialPortEntry& e : system_serial_port_entries()) write_serial_port_entry(w, e);
    w.end_array();
    return CallOutcome::success(w.take());
  });
}

Result<Work> check_update(const CommandContext& context, const std::shared_ptr<Core>&, const ArgReader&) {
  // The current kVersion is compared by check_for_update with what the update address reports.
  return Work([website = context.website, address = context.update_address] {
    auto info = check_for_update(*website, address, kVersion);
    if (!info) return CallOutcome::failure(info.error());
    return CallOutcome::success(update_info_json(info.value()));
  });
}

// Searched in order by dispatch_command, first matching name wins. The count 18 must equal the
// number of entries. open_url is not listed because it is handled before the table.
constexpr std::array<Command, 18> kCommands = {{
    {"get_state", Runs::InTask, get_state},
    {"set_demo", Runs::InTask, set_demo},
    {"retry_now", Runs::InTask, retry_now},
    {"save_hotspot", Runs::Blocking, save_hotspot},
    {"remove_hotspot", Runs::Blocking, remove_hotspot},
    {"install_key", Runs::Blocking, install_key},
    {"save_radio", Runs::Blocking, save_radio},
    {"remove_radio", Runs::Blocking, remove_radio},
    {"setup_key", Runs::InTask, setup_key},
    {"qrz_lookup", Runs::Blocking, qrz_lookup},
    {"save_qrz", Runs::Blocking, save_qrz},
    {"save_meshcore", Runs::Blocking, save_meshcore},
    {"save_ftm400", Runs::Blocking, save_ftm400},
    {"ping_hosts", Runs::Blocking, ping_hosts, false},
    {"list_serial_ports", Runs::Blocking, list_serial_ports, false},
    {"save_udp", Runs::Blocking, save_udp},
    {"save_callsign", Runs::InTask, save_callsign},
    {"check_update", Runs::Blocking, check_update, false},
}};

// One command's task on the command pool: state, arguments, then the body here or on the
// blocking pool. Every path answers through the reply.
void run_command(const Command& command, const CommandContext& context, const PageCall& call) {
  const ShellServices& shell = context.shell;
  std::shared_ptr<Core> core;
  if (command.stateful) {
    // Without a state registry or without a registered Core, the call is rejected with the text
    // naming the state and the command, and nothing is decoded.
    core = shell.states ? shell.states->get<Core>(kCoreStateName) : nullptr;
    if (!core) {
      call.reply.reject(state_missing_text(kCoreStateName, command.name));
      return;
    }
  }
  auto work = command.prepare(context, core, ArgReader(call.args, command.name));
  // From here only the work's copy keeps the Core alive while the work waits for or runs on a
  // pool.
  core.reset();  // the work holds its own reference
  if (!work) {
    call.reply.reject(work.error());
    return;
  }
  if (command.runs == Runs::Blocking) {
    // The work and the reply go to spawn_call on the blocking pool, so this task does not run the
    // work itself.
    spawn_call(*shell.blocking, call.reply, std::move(work).value());
  } else {
    // InTask: the work runs now, and its outcome settles the reply.
    call.reply.settle(work.value()());
  }
}

CallOutcome run_open_url(const CommandContext& context, const PageCall& call) {
  // Runs on the dispatching thread. open_url does not wait for the opener program, and success
  // answers with the JSON text "null".
  auto url = ArgReader(call.args, "open_url").text("url");
  if (!url) return CallOutcome::failure(url.error());
  Status opened = open_url(url.value(), context.links);
  if (!opened) return CallOutcome::failure(opened.error());
  return CallOutcome::success("null");
}

}  // namespace

bool dispatch_command(const CommandContext& context, PageCall call) {
  // Checked before the table, since this command needs no Core and no pool.
  if (call.command == "open_url") {
    call.reply.settle(run_open_url(context, call));
    return true;
  }
  for (const Command& command : kCommands) {
    if (command.name != call.command) continue;
    // context and call are copied into the task; command is a reference into the static kCommands
    // table, which outlives the task. run_command answers through call.reply, not through the
    // Reply argument.
    spawn_answering(*context.shell.commands, call.reply,
                    [&command, context, call](const Reply&) { run_command(command, context, call); });
    return true;
  }
  // Unknown name: the reply is left untouched for the caller to deal with.
  return false;
}

Dispatcher make_dispatcher(CommandContext context) {
  // The dispatcher owns its copy of the context, and each call is moved in.
  return [context = std::move(context)](PageCall call) { return dispatch_command(context, std::move(call)); };
}

}  // namespace harnwick
