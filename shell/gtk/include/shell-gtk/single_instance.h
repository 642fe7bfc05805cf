// One running program per settings file. A start claims the file: first the file's own name on
// the session bus (the GTK way to stay unique: a later start asks the running program to show
// its window, and ends), then a lock beside the file, which also stands between a program started
// with a bus and one started without. A start that finds the file taken ends without reading or
// writing it.
//
// Thread-safety: make, use and destroy a SingleInstance on the UI thread (the thread that runs
// the default main context), after gtk_init_check(); its present callback runs there.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_lock.h"

typedef struct _GtkApplication GtkApplication;

namespace harnwick {

// The name on the session bus of the program that uses `file`: `identifier` followed by an
// element made from a digest of the file's path, so that programs with different settings never
// see each other. Always a valid application identifier.
std::string instance_bus_name(std::string_view identifier, const std::filesystem::path& file);

// "{file}.lock": the lock's own file, beside the settings.
std::filesystem::path instance_lock_path(const std::filesystem::path& file);

class SingleInstance {
 public:
  // What the start is to do.
  enum class Verdict {
    run,        // the only program for the file (or nothing could tell): carry on
    presented,  // the program running for the file was asked over the bus to show its window: end
    refused,    // another program holds the file's lock: say so (say_already_running) and end
  };

  // Claims `file` for this program. The bus is tried only with a display (there is a window to
  // present) and only where one is configured (DBUS_SESSION_BUS_ADDRESS, or the socket
  // $XDG_RUNTIME_DIR/bus): a bus is never started for it. The lock's folder is made (mode 0700)
  // only with a display; without one the lock is tried only when its file is already there, so
  // a start that cannot run anyway leaves nothing behind. A lock that cannot be made (a read-only
  // folder) leaves the program unlocked: Verdict::run.
  SingleInstance(std::string_view identifier, const std::filesystem::path& file, bool display);
  // Gives up the name on the bus and the lock.
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Verdict verdict() const { return verdict_; }

  // Sets what runs (on the UI thread, during the main loop) each time a later start asks this
  // program to show its window.
  void on_present(std::function<void()> present) { present_ = std::move(present); }

 private:
  bool claim_bus_name(const std::string& name);
  static void on_activate(GtkApplication* app, void* self);

  Verdict verdict_ = Verdict::run;
  GtkApplication* app_ = nullptr;  // the name on the bus, while this program holds it
  std::optional<FileLock> lock_;
  std::function<void()> present_;
};

// Writes "{title} is already running." to standard error and, with a display, shows it in a
// message window titled `title` with an OK button until that is closed.
void say_already_running(const std::string& title, bool display);

}  // namespace harnwick
