/*
 * Core holds the loaded settings, the hotspot runner and four worker families (radios, UDP,
 * MeshCore, FTM-400), and restarts them all from one fresh clone of the settings whenever a saved
 * change needs it. Edits go through change_settings, which applies a change to a clone, writes it
 * to disk and swaps it in only after the write succeeds, so memory never holds edits that failed
 * to save; change_and_restart adds a restart on success. snapshot gathers settings, notices and
 * each family's views, each under its own mutex. Key setup and install are counted as key
 * operations, so shutdown can end their child processes and wait for the count to reach zero
 * before it returns.
 */
#include "app/core.h"

#include <chrono>

#include "app/events.h"
#include "app/list_edits.h"
#include "app/families.h"

#include "common/json_writer.h"
#include "common/text.h"
#include "common/utf8.h"
#include "platform/paths.h"
#include "settings/save_leftovers.h"
#include "settings/settings_file.h"
#include "settings/validation.h"

namespace harnwick {

namespace {

// A path that is not valid UTF-8 still yields display text, with its bad parts replaced rather
// than failing.
std::string path_text(const std::filesystem::path& p) { return utf8_lossy(p.native()); }

// Two notices of whole sentences as one, either of them possibly absent.
std::optional<std::string> joined_notice(const std::optional<std::string>& first,
                                         const std::optional<std::string>& second) {
  // With "A." and "B." the result is "A. B."; with only one present that one is returned; with
  // neither the result stays empty.
  if (!first) return second;
  if (!second) return first;
  return *first + " " + *second;
}

}  // namespace

// Each family's update callback emits app events through the handle; dependencies not assigned
// here keep their default values, so an empty end_children makes shutdown skip that step.
CoreDeps CoreDeps::production(const AppHandle& app) {
  CoreDeps d;
  d.start_hotspots = [](const Settings& copy, HotspotUpdateCallback cb) { return ::harnwick::start_hotspots(copy, std::move(cb)); };
  d.start_radios = radio_starter(make_radio_update_callback(app));
  d.start_udp = udp_starter(make_udp_update_callback(app));
  d.start_meshcore = meshcore_starter(make_mesh_update_callback(app));
  d.start_ftm400 = ftm400_starter(make_ftm_update_callback(app));
  d.ensure_key_pair = [](const std::filesystem::path& key, std::string_view keygen) {
    return ::harnwick::ensure_key_pair(key, keygen);
  };
  d.install_key = [](const HotspotConfig& h, const std::filesystem::path& key, std::string_view public_key,
                     std::string_view password, std::string_view ssh, const std::filesystem::path& helper) {
    return install_key_over_ssh(h, key, public_key, password, ssh, helper);
  };
  // An unknown executable path leaves an empty path, which install_key passes on as the helper.
  d.exe_path = own_executable_path().value_or(std::filesystem::path());
  return d;
}

// For example, "disk full" gives "Could not save settings.json: disk full".
std::string could_not_save_text(std::string_view error) {
  std::string out = "Could not save settings.json: ";
  out += error;
  return out;
}

// Blank input gives an empty optional, which clears the callsign rather than failing. Example: "
// g4abc/p " trims and uppercases to "G4ABC/P": 7 bytes, a letter, a digit and only '/' besides, so
// it is accepted.
Result<std::optional<std::string>> normalise_callsign(std::string_view typed) {
  const std::string call = ascii_uppercase(trim(typed));
  if (call.empty()) return std::optional<std::string>();
  bool letter = false;
  bool digit = false;
  bool others = false;
  for (char c : call) {
    if (c >= 'A' && c <= 'Z') letter = true;
    else if (is_ascii_digit(c)) digit = true;
    else if (c != '/') others = true;
  }
  // Length is counted in bytes after trimming, and any byte other than A-Z, a digit or '/' rejects
  // the call; "ABC" fails for want of a digit.
  if (call.size() < 3 || call.size() > 12 || others || !letter || !digit) {
    return Error{std::string(kCallsignText)};
  }
  return std::optional<std::string>(call);
}

Core::Core(std::filesystem::path settings_path, std::string version, HotspotUpdateCallback on_hotspot, CoreDeps deps)
    : version_(std::move(version)),
      settings_path_(std::move(settings_path)),
      on_hotspot_(std::move(on_hotspot)),
      deps_(std::move(deps)) {}

std::shared_ptr<Core> Core::create(std::filesystem::path settings_path, std::string version,
                                   HotspotUpdateCallback on_hotspot, CoreDeps deps) {
  // A save stopped before its end (the program killed, the power cut) leaves its temporary file,
  // which may hold the QRZ password, and may leave the old file under a name of its own or the new
  // one waiting for its place; only one copy of the program runs, so no save is under way.
  std::optional<std::string> cleanup_notice =
      clean_up_cut_saves(settings_path, std::chrono::system_clock::now());
  // The cleanup runs first, so the load reads whichever file the cleanup leaves in place.
  SettingsLoad loaded = Settings::load(settings_path);
  std::shared_ptr<Core> core(new Core(std::move(settings_path), std::move(version), std::move(on_hotspot), std::move(deps)));
  // The client is built from loaded.settings.qrz before the next line moves the settings out.
  core->qrz_ = std::make_unique<QrzClient>(loaded.settings.qrz, core->deps_.qrz_http);
  core->settings_ = std::move(loaded.settings);
  core->cleanup_notice_ = std::move(cleanup_notice);
  core->load_notice_ = std::move(loaded.notice);
  core->unusable_ = std::move(loaded.unusable);
  // Workers start from the loaded settings before create returns the core.
  core->restart();
  return core;
}

// Blocks until any running key operation has ended.
Core::~Core() { shutdown(); }

// Stops the old family before starting the new one under the slot mutex, so a slot never runs two
// families and a snapshot never sees one half replaced. An empty starter leaves the slot empty.
void Core::restart_family(Slot& slot, const FamilyStarter& start, const Settings& copy) {
  std::lock_guard lock(slot.mutex);
  stop_family(slot);
  try {
    if (start) slot.family = start(copy);
  } catch (...) {
    slot.family.reset();  // a start that failed abnormally leaves the slot empty
  }
}

// The family is moved out first, so the slot is already empty when stop runs; callers hold the
// slot mutex.
void Core::stop_family(Slot& slot) {
  std::unique_ptr<WorkerFamily> old = std::move(slot.family);
  if (old) old->stop();
}

void Core::restart() {
  std::lock_guard restart_lock(restart_mutex_);
  // Once shutdown has set closing_, a late restart starts nothing.
  if (closing_) return;
  Settings copy;
  {
    std::lock_guard lock(hotspot_mutex_);
    std::unique_ptr<HotspotRunner> old = std::move(hotspot_runner_);
    if (old) old->stop();
    // The old runner is destroyed before the new one starts, so the two never run together.
    old.reset();
    {
      std::lock_guard settings_lock(settings_mutex_);
      // The one clone taken here feeds the hotspots and all four families, so they all see the
      // same settings.
      copy = settings_.clone();
    }
    try {
      if (deps_.start_hotspots) hotspot_runner_ = deps_.start_hotspots(copy, on_hotspot_);
    } catch (...) {
      hotspot_runner_.reset();
    }
  }
  restart_family(radios_, deps_.start_radios, copy);
  restart_family(udp_, deps_.start_udp, copy);
  restart_family(mesh_, deps_.start_meshcore, copy);
  restart_family(ftm_, deps_.start_ftm400, copy);
}

// closing_ is set under restart_mutex_, so no restart can start workers after this point. Calling
// shutdown again, as the destructor does, finds empty slots and a zero count and returns at once.
void Core::shutdown() {
  {
    std::lock_guard restart_lock(restart_mutex_);
    closing_ = true;
    {
      std::lock_guard lock(hotspot_mutex_);
      std::unique_ptr<HotspotRunner> old = std::move(hotspot_runner_);
      if (old) old->stop();
    }
    for (Slot* slot : {&radios_, &udp_, &mesh_, &ftm_}) {
      std::lock_guard lock(slot->mutex);
      stop_family(*slot);
    }
  }
  {
    std::lock_guard ops(ops_mutex_);
    // From here begin_key_operation refuses new key operations, so the count below can only fall.
    ops_closing_ = true;
  }
  // A key command still running waits for a child (its SSH client, the key generator) that could
  // take up to its whole deadline: ended now, the wait below is short, and the command, seeing
  // the closing, answers kClosingText.
  if (deps_.end_children) deps_.end_children();
  std::unique_lock ops(ops_mutex_);
  ops_done_.wait(ops, [this] { return key_operations_ == 0; });
}

void Core::snapshot_family(const Slot& slot, StateView& s) {
  std::lock_guard lock(slot.mutex);
  if (slot.family) slot.family->add_views(s);
}

// The settings lock is released before the other locks are taken, so this method never holds two
// of them at once.
StateView Core::snapshot() const {
  StateView s;
  Settings copy;
  {
    std::lock_guard lock(settings_mutex_);
    copy = settings_.clone();
  }
  {
    std::lock_guard lock(hotspot_mutex_);
    if (hotspot_runner_) s.hotspots = hotspot_views(hotspot_runner_->states, std::chrono::steady_clock::now());
  }
  s.version = version_;
  // effective_key_path reads copy before its fields are moved out below.
  s.key_path = path_text(effective_key_path(copy));
  s.settings_path = path_text(settings_path_);
  {
    std::lock_guard lock(notice_mutex_);
    // A failed demo save replaces the cleanup and load notices; the start notice always comes
    // first, so start "A." and load "B." give "A. B.".
    const auto& settings_notice = demo_save_failure_ ? demo_save_failure_ : joined_notice(cleanup_notice_, load_notice_);
    s.warning = joined_notice(start_notice_, settings_notice);
  }
  snapshot_family(radios_, s);
  s.configs = std::move(copy.hotspots);
  s.radio_configs = std::move(copy.radios);
  s.qrz_user = qrz_user();
  s.callsign = std::move(copy.callsign);
  s.demo = copy.demo;
  snapshot_family(udp_, s);
  snapshot_family(mesh_, s);
  snapshot_family(ftm_, s);
  return s;
}

std::optional<std::string> Core::qrz_user() const { return qrz_->user(); }

void Core::set_start_notice(std::optional<std::string> notice) {
  std::lock_guard lock(notice_mutex_);
  start_notice_ = std::move(notice);
}

QrzResult Core::qrz_lookup(std::string_view call) { return qrz_->lookup(call); }

// A user with a password stores new credentials; a user alone reuses the stored password only if
// the stored username matches ignoring ASCII case; a blank user leaves login empty, so the save
// clears the credentials. Example: stored "g4abc" with a password and typed "G4ABC" with none
// reuses that password under "G4ABC".
Result<QrzResult> Core::save_qrz(std::string_view username, std::string_view password) {
  const std::string user(trim(username));
  std::optional<QrzCreds> login;
  if (!user.empty() && !password.empty()) {
    login = QrzCreds{user, std::string(password)};
  } else if (!user.empty()) {
    {
      std::lock_guard lock(settings_mutex_);
      const auto& stored = settings_.qrz;
      if (stored && equals_ignore_ascii_case(stored->username, user) && !stored->password.empty()) {
        login = QrzCreds{user, stored->password};
      }
    }
    if (!login) return Error{std::string(kQrzPasswordText)};
  }
  Status saved = change_settings([&](Settings& s) {
    s.qrz = login;
    return ok_status();
  });
  if (!saved) return Error{saved.error()};
  // The client gets the credentials only once they are saved, then the login is tested with them.
  qrz_->set_creds(std::move(login));
  return qrz_->test_login();
}

// Callers hold settings_mutex_, which guards unusable_ here. When the loaded file was unusable, it
// is first kept under another name; unusable_ is cleared only once that succeeds, so a failed keep
// is retried on the next save. If the keep step reports saved, the settings are not written again.
Status Core::write_settings(const Settings& s) {
  if (unusable_) {
    auto kept = keep_unusable_settings_file(settings_path_, s, std::chrono::system_clock::now());
    if (!kept) return Error{kept.error()};
    if (kept.value()) {
      std::lock_guard notice_lock(notice_mutex_);
      load_notice_ = kept_file_notice(*unusable_, kept.value()->path);
    }
    unusable_.reset();
    if (kept.value() && kept.value()->saved) return ok_status();
  }
  return s.save(settings_path_);
}

// The lock is held through the write, so saves never interleave. A change that fails returns its
// own error unchanged, while a failed write is wrapped in could_not_save_text.
Status Core::change_settings(const std::function<Status(Settings&)>& change) {
  std::lock_guard lock(settings_mutex_);
  Settings next = settings_.clone();
  Status changed = change(next);
  if (!changed) return changed;
  Status saved = write_settings(next);
  if (!saved) return Error{could_not_save_text(saved.error())};
  settings_ = std::move(next);
  return ok_status();
}

Status Core::change_and_restart(const std::function<Status(Settings&)>& change) {
  Status st = change_settings(change);
  // restart runs after change_settings has released settings_mutex_, which restart takes again to
  // clone.
  if (st) restart();
  return st;
}

// The id returned by upsert is captured and returned only if the save succeeds.
Result<std::string> Core::store_entry(const std::function<Result<std::string>(Settings&)>& upsert) {
  std::string id;
  Status st = change_and_restart([&](Settings& s) -> Status {
    auto r = upsert(s);
    if (!r) return Error{r.error()};
    id = std::move(r).value();
    return ok_status();
  });
  if (!st) return Error{st.error()};
  return id;
}

// A remove that finds nothing returns gone_text and neither saves nor restarts.
Status Core::remove_entry(const std::function<bool(Settings&)>& remove, std::string_view gone_text) {
  return change_and_restart([&](Settings& s) -> Status {
    if (!remove(s)) return Error{std::string(gone_text)};
    return ok_status();
  });
}

Result<std::string> Core::save_hotspot(HotspotConfig hotspot) {
  return store_entry([&](Settings& s) { return upsert_hotspot(s.hotspots, std::move(hotspot)); });
}

Result<std::string> Core::save_radio(RadioConfig radio) {
  return store_entry([&](Settings& s) { return upsert_radio(s, std::move(radio)); });
}

Status Core::remove_hotspot(std::string_view id) {
  return remove_entry(
      [&](Settings& s) {
        const std::size_t before = s.hotspots.size();
        retain_other_hotspots(s.hotspots, id);
        // A removal is detected by the list getting shorter.
        return s.hotspots.size() != before;
      },
      kHotspotGoneText);
}

Status Core::remove_radio(std::string_view id) {
  return remove_entry(
      [&](Settings& s) {
        const std::size_t before = s.radios.size();
        retain_other_radios(s.radios, id);
        return s.radios.size() != before;
      },
      kRadioGoneText);
}

// An empty optional turns UDP off. The host is trimmed before validation, so the trimmed host is
// what gets stored, and invalid input fails before any lock is taken.
Status Core::save_udp(std::optional<UdpConfig> udp) {
  if (udp) {
    udp->host = std::string(trim(udp->host));
    if (auto message = validate_udp(*udp)) return Error{std::move(*message)};
  }
  return change_and_restart([&](Settings& s) {
    s.udp = std::move(udp);
    return ok_status();
  });
}

// Same pattern as save_udp, with the serial port trimmed.
Status Core::save_ftm400(std::optional<FtmConfig> ftm) {
  if (ftm) {
    ftm->port = std::string(trim(ftm->port));
    if (auto message = validate_ftm400(*ftm)) return Error{std::move(*message)};
  }
  return change_and_restart([&](Settings& s) {
    s.ftm400 = std::move(ftm);
    return ok_status();
  });
}

// Same pattern as save_udp for the MeshCore host.
Status Core::save_meshcore(std::optional<MeshConfig> mesh) {
  if (mesh) {
    mesh->host = std::string(trim(mesh->host));
    if (auto message = validate_meshcore(*mesh)) return Error{std::move(*message)};
  }
  return change_and_restart([&](Settings& s) {
    s.meshcore = std::move(mesh);
    return ok_status();
  });
}

// Saved without a restart; a blank callsign clears it.
Status Core::save_callsign(std::string_view typed) {
  auto call = normalise_callsign(typed);
  if (!call) return Error{call.error()};
  return change_settings([&](Settings& s) {
    s.callsign = std::move(call).value();
    return ok_status();
  });
}

// Unlike change_settings, the flag changes in memory even if the write fails; the failure shows as
// the warning until a later demo save succeeds, and the restart runs either way.
void Core::set_demo(bool demo) {
  {
    std::lock_guard lock(settings_mutex_);
    settings_.demo = demo;
    Status saved = write_settings(settings_);
    std::lock_guard notice_lock(notice_mutex_);
    if (saved) {
      demo_save_failure_.reset();
    } else {
      demo_save_failure_ = could_not_save_text(saved.error());
    }
  }
  restart();
}

bool Core::begin_key_operation() {
  std::lock_guard lock(ops_mutex_);
  // False once shutdown has begun, so no new child process starts.
  if (ops_closing_) return false;
  ++key_operations_;
  return true;
}

bool Core::closing_key_operations() {
  std::lock_guard lock(ops_mutex_);
  return ops_closing_;
}

void Core::end_key_operation() {
  {
    std::lock_guard lock(ops_mutex_);
    --key_operations_;
  }
  // Notified after unlocking, so the waiting shutdown can take ops_mutex_ at once.
  ops_done_.notify_all();
}

Result<SshKeyInfo> Core::ensure_key(const std::filesystem::path& key) {
  // key_mutex_ lets only one caller at a time create or read the key pair.
  std::lock_guard lock(key_mutex_);
  return deps_.ensure_key_pair(key, deps_.keygen_program);
}

Result<KeySetupInfo> Core::key_setup() {
  Settings copy;
  {
    std::lock_guard lock(settings_mutex_);
    copy = settings_.clone();
  }
  if (!begin_key_operation()) return Error{std::string(kClosingText)};
  auto info = ensure_key(effective_key_path(copy));
  // A failure counts as the shutdown's doing only if closing had begun by the time it failed.
  const bool stopped = !info && closing_key_operations();  // the exit ended the key generator
  end_key_operation();
  if (stopped) return Error{std::string(kClosingText)};
  if (!info) return Error{info.error()};
  std::optional<std::string> commands = pi_key_commands(info.value().public_key);
  // A public key that pi_key_commands cannot turn into commands gives kUnexpectedKeyText.
  if (!commands) return Error{std::string(kUnexpectedKeyText)};
  KeySetupInfo out;
  out.test_commands = key_test_commands(copy.hotspots, info.value().private_path);
  out.key = std::move(info).value();
  out.pi_commands = std::move(*commands);
  return out;
}

Result<InstallResult> Core::install_key(std::string_view id, std::string_view password) {
  HotspotConfig hotspot;
  std::filesystem::path key;
  {
    std::lock_guard lock(settings_mutex_);
    bool found = false;
    for (const HotspotConfig& h : settings_.hotspots) {
      if (h.id == id) {
        hotspot = h;
        found = true;
        break;
      }
    }
    if (!found) return Error{std::string(kHotspotGoneText)};
    // The hotspot and key path are copied under the lock, so the slow SSH work below runs without
    // holding it.
    key = effective_key_path(settings_);
  }
  if (!begin_key_operation()) return Error{std::string(kClosingText)};
  struct EndOperation {
    Core* core;
    ~EndOperation() { core->end_key_operation(); }
  } end{this};
  auto info = ensure_key(key);
  if (!info) return Error{closing_key_operations() ? std::string(kClosingText) : info.error()};
  InstallResult result = deps_.install_key(hotspot, key, info.value().public_key, password, deps_.ssh_program,
                                           deps_.exe_path);
  // The exit ended the SSH client: what that end looked like (a refused password, a time-out, a
  // key login that failed) says nothing about the Pi. Only a full success still stands.
  if (!(result.ok && result.key_login_works) && closing_key_operations()) return Error{std::string(kClosingText)};
  // A successful install restarts all workers from the current settings.
  if (result.ok) restart();
  return result;
}

}  // namespace harnwick
