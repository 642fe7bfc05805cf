// One running program per settings file. A start claims the file: first the file's own name on
// the session bus (the GTK way to stay unique: a later start asks the running program to show its
// window, and ends once it did; a program that is closing says no), then two locks, which also
// stand between a program started with a bus and one started without: one beside the file, and
// one in a folder of the user's own named from the file's path, so that a lock file beside the
// settings that cannot be opened (another user's, a link to nothing, a folder) never lets two
// programs use one file. A start that finds the file taken waits up to kInstanceWait for the
// program that holds it to end (a close and a start in one motion), then ends without reading or
// writing the file. Where no lock at all can be had the program runs, with a notice for the
// operator.
//
// Thread-safety: make, use and destroy a SingleInstance on the UI thread (the thread that runs
// the default main context), after gtk_init_check(); its present callback runs there.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_lock.h"

typedef struct _GtkApplication GtkApplication;

namespace harnwick {

// How long a start waits for the program that holds its settings file to end.
inline constexpr std::chrono::seconds kInstanceWait{5};

// The settings file as the system knows it: links resolved in its folders and in the file itself
// (the file a save writes), "." and ".." removed, made absolute. A file that does not exist yet
// has one too, the same until it appears.
std::filesystem::path instance_identity(const std::filesystem::path& file);

// The name on the session bus of the program that uses `file` (an instance_identity): `identifier`
// followed by an element made from a digest of the path, so that programs with different settings
// never see each other. Always a valid application identifier.
std::string instance_bus_name(std::string_view identifier, const std::filesystem::path& file);

// "{file}.lock": the lock beside the settings.
std::filesystem::path instance_lock_path(const std::filesystem::path& file);

// "{folder}/instance-{digest of the path}.lock": the lock in the user's own folder for `file`
// (an instance_identity).
std::filesystem::path instance_own_lock_path(const std::filesystem::path& folder, const std::filesystem::path& file);

// The user's own folder for the locks: "{XDG_RUNTIME_DIR}/{identifier}", or "{the user's cache
// folder}/{identifier}" where XDG_RUNTIME_DIR is not an absolute path.
std::filesystem::path instance_own_folder(std::string_view identifier);

class SingleInstance {
 public:
  // What the start is to do.
  enum class Verdict {
    run,        // the only program for the file (or nothing could tell: see notice()): carry on
    presented,  // the program running for the file was asked over the bus to show its window: end
    refused,    // another program held the file's lock all along the wait: say so (say_already_running) and end
  };

  // Claims `file` for this program. The bus is tried only with a display (there is a window to
  // present) and only where one is configured (DBUS_SESSION_BUS_ADDRESS, or the socket
  // $XDG_RUNTIME_DIR/bus): a bus is never started for it. A program on the bus that goes away
  // before it answers leaves the name to this one. Then both locks are taken where they can be,
  // each waited for while another program holds it. Only with a display are folders made (mode
  // 0700) and locks waited for; without one a lock is tried only when its file is already there,
  // so a start that cannot run anyway leaves nothing behind and ends at once. `title` names the
  // program in the notice.
  SingleInstance(std::string_view identifier, std::string_view title, const std::filesystem::path& file, bool display);
  // Gives up the name on the bus and the locks.
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Verdict verdict() const { return verdict_; }

  // With a display and no lock at all to be had: a sentence for the operator that another copy
  // could not be ruled out, with the system's reasons. None otherwise.
  const std::optional<std::string>& notice() const { return notice_; }

  // Sets what runs (on the UI thread, during the main loop) each time a later start asks this
  // program to show its window, given that start's startup notification id (may be empty): true
  // when it showed it, false when it will not (it is closing), and the later start then waits for
  // this program's end.
  void on_present(std::function<bool(const std::string& startup_id)> present) { present_ = std::move(present); }

  // Gives up the name on the bus (a later start then takes it, and waits for the locks, which
  // stay until the SingleInstance goes). Harmless when called again.
  void release_bus_name();

 private:
  enum class HandOver { presented, primary, none };
  HandOver hand_over(const std::string& name, const std::string& interface,
                     std::chrono::steady_clock::time_point deadline);
  void export_presenter(const std::string& interface);
  void take_locks(std::string_view identifier, std::string_view title, const std::filesystem::path& file,
                  bool display, std::chrono::steady_clock::time_point deadline);

  Verdict verdict_ = Verdict::run;
  GtkApplication* app_ = nullptr;  // the name on the bus, while this program holds it
  unsigned presenter_id_ = 0;      // the program's own interface on the bus, while exported
  std::vector<FileLock> locks_;
  std::optional<std::string> notice_;
  std::function<bool(const std::string&)> present_;
};

// Writes "{title} is already running." to standard error and, with a display, shows it in a
// message window titled `title` with an OK button until that is closed.
void say_already_running(const std::string& title, bool display);

}  // namespace harnwick
