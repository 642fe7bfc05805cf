#include "shell-gtk/single_instance.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "platform/paths.h"
#include "platform/small_files.h"

namespace harnwick {

namespace fs = std::filesystem;

namespace {

// Whether a session bus is configured, the way GLib looks for one short of starting one: an
// address in the environment, or the user's bus socket in the runtime folder. Without either,
// GLib would try to start a bus through `dbus-launch`, which outlives the program.
bool session_bus_configured() {
  if (auto address = env_var("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty()) return true;
  const auto runtime = env_var("XDG_RUNTIME_DIR");
  if (!runtime || runtime->empty()) return false;
  return file_kind(fs::path(*runtime) / "bus") == FileKind::socket;
}

}  // namespace

std::string instance_bus_name(std::string_view identifier, const fs::path& file) {
  const std::string& path = file.native();
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(path.data()),
                                              path.size());
  // 64 bits of the digest; an element of a bus name must not start with a digit.
  std::string name = std::string(identifier) + ".s" + std::string(digest, 16);
  g_free(digest);
  return name;
}

fs::path instance_lock_path(const fs::path& file) {
  fs::path lock = file;
  lock += ".lock";
  return lock;
}

SingleInstance::SingleInstance(std::string_view identifier, const fs::path& file, bool display) {
  if (display && session_bus_configured() && claim_bus_name(instance_bus_name(identifier, file))) {
    if (g_application_get_is_remote(G_APPLICATION(app_))) {
      // The running program shows its window; the request must leave before this one ends.
      g_application_activate(G_APPLICATION(app_));
      if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_)))
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
      verdict_ = Verdict::presented;
      return;
    }
  }
  const fs::path lock_path = instance_lock_path(file);
  if (display) {
    (void)make_folders(lock_path.parent_path(), 0700);  // a failure shows as the lock's own
  } else {
    if (file_kind(lock_path) == FileKind::missing) return;
  }
  auto lock = FileLock::try_lock(lock_path);
  if (!lock) return;  // no lock can be had here: the program runs unlocked
  if (!lock.value()) {
    verdict_ = Verdict::refused;
    return;
  }
  lock_ = std::move(lock).value();
}

SingleInstance::~SingleInstance() {
  if (app_) g_object_unref(app_);  // gives up the name
}

bool SingleInstance::claim_bus_name(const std::string& name) {
  if (!g_application_id_is_valid(name.c_str())) return false;
  app_ = gtk_application_new(name.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(app_, "activate", G_CALLBACK(&SingleInstance::on_activate), this);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
    // A bus that cannot be used (a stale address): the lock decides alone.
    g_clear_error(&error);
    g_object_unref(app_);
    app_ = nullptr;
    return false;
  }
  return true;
}

void SingleInstance::on_activate(GtkApplication*, void* self) {
  auto* instance = static_cast<SingleInstance*>(self);
  if (instance->present_) instance->present_();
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
