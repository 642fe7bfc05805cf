#include "shell-gtk/single_instance.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>

#include "platform/own_folder.h"
#include "platform/paths.h"
#include "platform/small_files.h"

namespace harnwick {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// How often a start looks again for a program it waits for.
constexpr auto kLookAgain = 100ms;

// Whether a session bus is configured, the way GLib looks for one short of starting one: an
// address in the environment, or the user's bus socket in the runtime folder. Without either,
// GLib would try to start a bus through `dbus-launch`, which outlives the program.
bool session_bus_configured() {
  if (auto address = env_var("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty()) return true;
  const auto runtime = env_var("XDG_RUNTIME_DIR");
  if (!runtime || runtime->empty()) return false;
  return file_kind(fs::path(*runtime) / "bus") == FileKind::socket;
}

// The SHA-256 digest of the path in hex, `length` digits of it.
std::string path_digest(const fs::path& file, std::size_t length) {
  const std::string& path = file.native();
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(path.data()),
                                              path.size());
  std::string out(digest, length);
  g_free(digest);
  return out;
}

// Unregisters the application from the bus and lets it go. g_application_run is what unregisters
// (destroying a registered application instead makes GLib warn on standard error); told by
// handle-local-options that there is nothing to do, it returns at once, its main loop not run.
void end_registration(GtkApplication* app) {
  g_signal_connect(app, "handle-local-options",
                   G_CALLBACK(+[](GApplication*, GVariantDict*, gpointer) -> gint { return 0; }), nullptr);
  (void)g_application_run(G_APPLICATION(app), 0, nullptr);
  g_object_unref(app);
}

// The program's own interface on the bus, beside GApplication's: "Present" shows the window (with
// the later start's startup notification id, which lets a window manager give it the focus) and
// answers whether it did, so that a start never hands over to a program that is closing.
std::string presenter_interface(std::string_view identifier) { return std::string(identifier) + ".Instance"; }

GDBusNodeInfo* presenter_info(const std::string& interface) {
  const std::string xml = "<node><interface name='" + interface +
                          "'><method name='Present'><arg type='s' name='startup_id' direction='in'/>"
                          "<arg type='b' name='shown' direction='out'/></method>"
                          "</interface></node>";
  return g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
}

// The object path GApplication gives the application `name`.
std::string object_path_of(const std::string& name) {
  std::string path = "/" + name;
  std::replace(path.begin(), path.end(), '.', '/');
  return path;
}

// Asks the program that holds `name` to show its window, and waits for its answer until
// `deadline` (at least a second). False when it would not (it is closing), went away without
// answering, or never answered.
bool ask_to_present(GtkApplication* app, const std::string& name, const std::string& interface,
                    Clock::time_point deadline) {
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app));
  if (!bus) return false;
  auto startup_id = env_var("DESKTOP_STARTUP_ID").value_or("");
  if (!g_utf8_validate(startup_id.c_str(), -1, nullptr)) startup_id.clear();
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  GVariant* reply = g_dbus_connection_call_sync(
      bus, name.c_str(), object_path_of(name).c_str(), interface.c_str(), "Present",
      g_variant_new("(s)", startup_id.c_str()), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1000)),
      nullptr, nullptr);
  if (!reply) return false;
  gboolean shown = FALSE;
  g_variant_get(reply, "(b)", &shown);
  g_variant_unref(reply);
  return shown;
}

// Waits until `deadline` or kLookAgain, whichever comes first.
void wait_a_little(Clock::time_point deadline) {
  std::this_thread::sleep_for(std::min<Clock::duration>(kLookAgain, std::max<Clock::duration>(deadline - Clock::now(), 0ms)));
}

}  // namespace

fs::path instance_identity(const fs::path& file) {
  // The end of the file's own chain of links: where a save writes.
  const WriteTarget target = write_target(file);
  const fs::path& followed = target.error == 0 ? target.path : file;
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(followed, ec);
  if (ec) resolved = fs::absolute(followed, ec).lexically_normal();
  return resolved;
}

std::string instance_bus_name(std::string_view identifier, const fs::path& file) {
  // 64 bits of the digest; an element of a bus name must not start with a digit.
  return std::string(identifier) + ".s" + path_digest(file, 16);
}

fs::path instance_lock_path(const fs::path& file) {
  fs::path lock = file;
  lock += ".lock";
  return lock;
}

fs::path instance_own_lock_path(const fs::path& folder, const fs::path& file) {
  return folder / ("instance-" + path_digest(file, 32) + ".lock");
}

fs::path instance_own_folder(std::string_view identifier) {
  if (auto runtime = env_var("XDG_RUNTIME_DIR"); runtime && fs::path(*runtime).is_absolute())
    return fs::path(*runtime) / identifier;
  return fs::path(g_get_user_cache_dir()) / identifier;
}

SingleInstance::SingleInstance(std::string_view identifier, std::string_view title, const fs::path& file,
                               bool display) {
  // Without a display nothing can run anyway: no waiting.
  const auto deadline = Clock::now() + (display ? Clock::duration(kInstanceWait) : Clock::duration::zero());
  const fs::path identity = instance_identity(file);
  if (display && session_bus_configured() &&
      hand_over(instance_bus_name(identifier, identity), presenter_interface(identifier), deadline) ==
          HandOver::presented) {
    verdict_ = Verdict::presented;
    return;
  }
  take_locks(identifier, title, identity, display, deadline);
}

SingleInstance::~SingleInstance() { release_bus_name(); }

void SingleInstance::release_bus_name() {
  if (presenter_id_) {
    g_dbus_connection_unregister_object(g_application_get_dbus_connection(G_APPLICATION(app_)), presenter_id_);
    presenter_id_ = 0;
  }
  if (app_) end_registration(std::exchange(app_, nullptr));
}

SingleInstance::HandOver SingleInstance::hand_over(const std::string& name, const std::string& interface,
                                                   Clock::time_point deadline) {
  if (!g_application_id_is_valid(name.c_str())) return HandOver::none;
  for (;;) {
    app_ = gtk_application_new(name.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
      // Never registered, the application goes without a word. An error from the bus itself (the
      // program with the name went away while asked for its actions) is tried again; a bus that
      // cannot be used (a stale address) leaves the locks to decide alone.
      const bool try_again = error->domain == G_DBUS_ERROR && Clock::now() < deadline;
      g_clear_error(&error);
      g_object_unref(std::exchange(app_, nullptr));
      if (!try_again) return HandOver::none;
      wait_a_little(deadline);
      continue;
    }
    if (!g_application_get_is_remote(G_APPLICATION(app_))) {
      export_presenter(interface);
      return HandOver::primary;
    }
    const bool shown = ask_to_present(app_, name, interface, deadline);
    release_bus_name();
    if (shown) return HandOver::presented;
    // The program is closing, or went away without answering: once its name is free this start
    // takes it, and the locks then wait for that program's end.
    if (Clock::now() >= deadline) return HandOver::none;
    wait_a_little(deadline);
  }
}

void SingleInstance::export_presenter(const std::string& interface) {
  GDBusNodeInfo* info = presenter_info(interface);
  if (!info) return;
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         GDBusMethodInvocation* invocation, gpointer self) {
        auto* instance = static_cast<SingleInstance*>(self);
        const gchar* startup_id = "";
        g_variant_get(parameters, "(&s)", &startup_id);
        const bool shown = instance->present_ && instance->present_(startup_id);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", shown));
      },
      nullptr, nullptr, {}};
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_));
  const std::string path = object_path_of(g_application_get_application_id(G_APPLICATION(app_)));
  if (bus) presenter_id_ = g_dbus_connection_register_object(bus, path.c_str(), info->interfaces[0], &vtable, this,
                                                             nullptr, nullptr);
  g_dbus_node_info_unref(info);
}

void SingleInstance::take_locks(std::string_view identifier, std::string_view title, const fs::path& file,
                                bool display, Clock::time_point deadline) {
  std::vector<fs::path> paths;
  std::vector<std::string> failures;
  const fs::path own_folder = instance_own_folder(identifier);
  const fs::path own_lock = instance_own_lock_path(own_folder, file);
  const fs::path beside = instance_lock_path(file);
  if (display) {
    // Failures show as the locks' own.
    (void)make_folders(own_folder.parent_path(), 0700);  // the cache folder may not be there yet
    (void)make_folders(beside.parent_path(), 0700);
  }
  if (display || file_kind(own_lock) != FileKind::missing) {
    if (Status own = make_own_folder(own_folder); own) {
      paths.push_back(own_lock);
    } else {
      failures.push_back(own_folder.string() + ": " + own.error());
    }
  }
  if (display || file_kind(beside) != FileKind::missing) paths.push_back(beside);

  for (const fs::path& path : paths) {
    for (;;) {
      auto lock = FileLock::try_lock(path);
      if (!lock) {
        failures.push_back(path.string() + ": " + lock.error());
        break;
      }
      if (lock.value()) {
        locks_.push_back(std::move(*lock.value()));
        break;
      }
      if (Clock::now() >= deadline) {
        locks_.clear();
        verdict_ = Verdict::refused;
        return;
      }
      wait_a_little(deadline);
    }
  }
  if (display && locks_.empty()) {
    std::string reasons;
    for (const auto& failure : failures) reasons += (reasons.empty() ? "" : "; ") + failure;
    notice_ = std::string(title) + " could not rule out that another copy of it uses these settings, as no lock " +
              "could be taken (" + reasons + "). Edits made in two copies at once overwrite each other.";
  }
}

void say_already_running(const std::string& title, bool display) {
  const std::string text = title + " is already running.";
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  if (!display) return;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace harnwick
