// The application core: owns the live settings and every worker family, restarts the families
// from one copy of the settings, assembles the state snapshot, and carries out the settings and
// key commands.
//
// Thread-safety: every public member may be called from any thread at the same time. Locks, in
// the only order in which two are ever held: the restart lock, then the hotspot slot, then the
// settings, then the notice. Every other operation takes one Core lock at a time. The key lock is
// taken with no other Core lock held. Worker threads never call into the Core.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/state_view.h"
#include "app/worker_family.h"
#include "common/result.h"
#include "hotspot-link/hotspot_workers.h"
#include "hotspot-link/install.h"
#include "hotspot-link/online/qrz_client.h"
#include "hotspot-link/ssh_key.h"
#include "settings/records.h"
#include "shell/app_handle.h"

namespace harnwick {

// What the Core is built with. Tests replace the starters and the key operations.
struct CoreDeps {
  using HotspotStarter = std::function<std::unique_ptr<HotspotRunner>(const Settings& copy, HotspotUpdateCallback)>;
  using KeyPairMaker = std::function<Result<SshKeyInfo>(const std::filesystem::path& key, std::string_view keygen)>;
  using KeyInstaller = std::function<InstallResult(const HotspotConfig& hotspot, const std::filesystem::path& key,
                                                   std::string_view public_key, std::string_view password,
                                                   std::string_view ssh_program,
                                                   const std::filesystem::path& helper_executable)>;

  HotspotStarter start_hotspots;
  FamilyStarter start_radios;
  FamilyStarter start_udp;
  FamilyStarter start_meshcore;
  FamilyStarter start_ftm400;
  KeyPairMaker ensure_key_pair;
  KeyInstaller install_key;
  std::shared_ptr<const HttpGet> qrz_http;  // QRZ's XML service; none: the program's own fetcher
  std::string keygen_program = "ssh-keygen";
  std::string ssh_program = "ssh";
  std::filesystem::path exe_path;  // the SSH password helper: the program itself; empty when unknown
  // Ends every child process a key command may be waiting for (its SSH client, the key
  // generator), so that shutdown() need not wait out their deadlines. None: nothing is ended.
  // The program's set-up gives Process::end_all; CoreDeps::production() leaves it empty, so a
  // Core made and destroyed inside a test never stops the test from starting processes.
  std::function<void()> end_children;

  // The program's own: the hotspot, radio, decode-listener, MeshCore and FTM-400 families (all
  // but the hotspots publishing through `app`; the hotspot callback is given to Core::create),
  // the key pair and key installation over SSH, the executable path from the system.
  static CoreDeps production(const AppHandle& app = AppHandle());
};

// The error of a settings command whose write failed: "Could not save settings.json: {error}".
std::string could_not_save_text(std::string_view error);

inline constexpr std::string_view kHotspotGoneText = "That hotspot is not in the list any more.";
inline constexpr std::string_view kRadioGoneText = "That radio is not in the list any more.";
inline constexpr std::string_view kCallsignText =
    "That does not look like a callsign (letters and numbers, such as GM4QXZ).";
inline constexpr std::string_view kQrzPasswordText = "Enter the QRZ password.";
inline constexpr std::string_view kUnexpectedKeyText = "The public key contains unexpected characters.";
// The answer of a key command that arrives while the program is closing.
inline constexpr std::string_view kClosingText = "Harnwick is closing.";

// The callsign as stored: trimmed and in capitals; none for an empty text; an error when it is
// not 3 to 12 bytes of 'A'-'Z', '0'-'9' and '/' with at least one letter and one digit.
Result<std::optional<std::string>> normalise_callsign(std::string_view typed);

class Core {
 public:
  // Loads the settings (never fails: a bad file only leaves the notice), notes the programs and
  // the executable path, and starts every family. Workers may publish before this returns.
  static std::shared_ptr<Core> create(std::filesystem::path settings_path, std::string version,
                                      HotspotUpdateCallback on_hotspot, CoreDeps deps = CoreDeps::production());
  ~Core();  // shutdown()
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Stops and starts the five families in order (hotspots, radios, decode listener, MeshCore,
  // FTM-400) from one copy of the settings taken inside the hotspot slot. Restarts run one at a
  // time, so every family ends up started from the later of two copies. Does nothing once
  // shutdown() has begun.
  void restart();
  // Stops the five families in start order and leaves their slots empty; from then on no restart
  // starts them again. Then ends the child processes a key command may wait for
  // (CoreDeps::end_children) and waits for a key command still running, which answers
  // kClosingText unless it had fully succeeded. Harmless when called again.
  void shutdown();

  // A fresh snapshot of the settings and of every family; takes one Core lock at a time.
  StateView snapshot() const;

  // List edits: validate, store, write settings.json, restart. A failed check or write changes
  // nothing (in memory or on disk) and restarts nothing.
  Result<std::string> save_hotspot(HotspotConfig hotspot);
  Result<std::string> save_radio(RadioConfig radio);
  Status remove_hotspot(std::string_view id);
  Status remove_radio(std::string_view id);

  // Device and account settings, each replacing its field whole (none switches it off). A failed
  // check or write changes nothing; save_callsign does not restart.
  Status save_udp(std::optional<UdpConfig> udp);
  Status save_ftm400(std::optional<FtmConfig> ftm);
  Status save_meshcore(std::optional<MeshConfig> mesh);
  Status save_callsign(std::string_view typed);
  // Stores the QRZ login (an empty user name removes it; an empty password keeps the stored one
  // of the same user, ignoring ASCII case), writes the file, hands the login to the QRZ client
  // and answers its test login. A failed write leaves the client's login as it was.
  Result<QrzResult> save_qrz(std::string_view username, std::string_view password);
  // The QRZ client's answer for the text as the page sent it; takes no Core lock.
  QrzResult qrz_lookup(std::string_view call);
  // Stores the flag, writes the file and restarts in every case. A failed write becomes the
  // notice; a later successful one takes that notice away again (a load notice stays).
  void set_demo(bool demo);

  // Makes sure the key pair exists; the manual commands and one test command per stored hotspot.
  Result<KeySetupInfo> key_setup();
  // Installs the public key on the stored hotspot with that id; restarts when the key went on.
  // Once shutdown() has begun, key_setup and install_key answer kClosingText (install_key keeps
  // a result that fully succeeded).
  Result<InstallResult> install_key(std::string_view id, std::string_view password);

  // The user name of the QRZ login the program holds, or none.
  std::optional<std::string> qrz_user() const;

  // Sets the notice the program's start left (ShellServices::start_notice), shown as `warning`
  // ahead of the settings' notice (each a sentence of its own) for the rest of the run.
  void set_start_notice(std::optional<std::string> notice);

 private:
  struct Slot {
    mutable std::mutex mutex;
    std::unique_ptr<WorkerFamily> family;
  };

  Core(std::filesystem::path settings_path, std::string version, HotspotUpdateCallback on_hotspot, CoreDeps deps);

  // Writes `s` to settings.json; called under the settings lock. The first write after a load
  // that could not use the file keeps that file first (and says where in the notice); when it
  // cannot be kept, nothing is written.
  Status write_settings(const Settings& s);
  // Applies `change` to a copy of the settings under the settings lock and writes it; only a
  // copy that was written replaces the live settings.
  Status change_settings(const std::function<Status(Settings&)>& change);
  // change_settings, then a restart when the change was written.
  Status change_and_restart(const std::function<Status(Settings&)>& change);
  // A list edit: `upsert` stores the entry and gives its id; `remove` answers whether it removed any.
  Result<std::string> store_entry(const std::function<Result<std::string>(Settings&)>& upsert);
  Status remove_entry(const std::function<bool(Settings&)>& remove, std::string_view gone_text);
  void restart_family(Slot& slot, const FamilyStarter& start, const Settings& copy);
  static void stop_family(Slot& slot);
  // Under the slot's lock, the family's views into `s`; an empty slot leaves the defaults.
  static void snapshot_family(const Slot& slot, StateView& s);
  // Key operations run between begin and end; false (nothing to end) once closing.
  bool begin_key_operation();
  // True once shutdown() has begun (a key operation still running then answers kClosingText).
  bool closing_key_operations();
  void end_key_operation();
  Result<SshKeyInfo> ensure_key(const std::filesystem::path& key);

  const std::string version_;
  const std::filesystem::path settings_path_;

  mutable std::mutex settings_mutex_;
  Settings settings_;

  // Set while the file that the load could not use is still there to be kept by the next write
  // (SettingsLoad::unusable); guarded by settings_mutex_.
  std::optional<std::string> unusable_;

  // The notice shown as `warning`: the start's notice, then a failed demo save's text while there
  // is one, else the clean-up's and the load's.
  mutable std::mutex notice_mutex_;
  std::optional<std::string> start_notice_;
  std::optional<std::string> load_notice_;
  // What the start-up clean-up of cut saves did, shown before the load's notice; set in create().
  std::optional<std::string> cleanup_notice_;
  std::optional<std::string> demo_save_failure_;

  std::mutex restart_mutex_;
  bool closing_ = false;  // guarded by restart_mutex_ (and read under ops_mutex_ through ops_closing_)

  mutable std::mutex hotspot_mutex_;
  std::unique_ptr<HotspotRunner> hotspot_runner_;
  Slot radios_;
  Slot udp_;
  Slot mesh_;
  Slot ftm_;

  std::unique_ptr<QrzClient> qrz_;  // made once in create(); has its own locks

  const HotspotUpdateCallback on_hotspot_;
  const CoreDeps deps_;

  std::mutex key_mutex_;  // one key generator at a time on the key files
  std::mutex ops_mutex_;
  std::condition_variable ops_done_;
  int key_operations_ = 0;  // guarded by ops_mutex_
  bool ops_closing_ = false;  // guarded by ops_mutex_
};

}  // namespace harnwick
