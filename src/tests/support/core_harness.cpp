/*
 * Stands in for the Core's worker families and outside dependencies, and wraps a Core for command
 * tests. FamilyLog collects, under one mutex, the lines logged by the fake starters and stoppers
 * and by keygen and install, plus clones of the settings each starter was handed. recording_deps
 * builds CoreDeps whose starters log and return families that log a single stop. CoreHarness
 * writes the settings text into a temp dir, creates the Core with those deps and registers it with
 * the fake shell. It then builds a dispatcher with an offline context; the destructor stops the
 * shell's pools before shutting the Core down.
 */
#include "core_harness.h"

#include "app/events.h"
#include "common/json_writer.h"
#include "hotspot-link/engine.h"

namespace harnwick {

// Clones capture the settings as they were at this call. hotspot_copies keeps only those from
// "start hotspots", while copies keeps every one. Calls with no settings, such as stops, keygen
// and install, add just the line.
void FamilyLog::add(std::string line, const Settings* copy) {
  std::lock_guard lock(mutex_);
  if (copy) {
    if (line == "start hotspots") hotspot_copies_.push_back(copy->clone());
    copies_.push_back(copy->clone());
  }
  lines_.push_back(std::move(line));
}

// Each getter returns a copy taken under the lock, so tests can read while workers are still
// adding.
std::vector<std::string> FamilyLog::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<Settings> FamilyLog::hotspot_copies() const {
  std::lock_guard lock(mutex_);
  return hotspot_copies_;
}

std::vector<Settings> FamilyLog::copies() const {
  std::lock_guard lock(mutex_);
  return copies_;
}

void FamilyLog::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
  hotspot_copies_.clear();
  copies_.clear();
}

namespace {

class LoggedFamily : public WorkerFamily {
 public:
  LoggedFamily(std::shared_ptr<FamilyLog> log, std::string name) : log_(std::move(log)), name_(std::move(name)) {}
  // The flag makes a repeated stop log nothing, so each family logs "stop <name>" at most once.
  void stop() override {
    if (!stopped_) log_->add("stop " + name_);
    stopped_ = true;
  }
  void add_views(StateView&) const override {}

 private:
  std::shared_ptr<FamilyLog> log_;
  std::string name_;
  bool stopped_ = false;
};

// log and name are captured by value, so every start returns a fresh family that shares the same
// log.
FamilyStarter logged_starter(std::shared_ptr<FamilyLog> log, std::string name) {
  return [log, name](const Settings& copy) {
    log->add("start " + name, &copy);
    return std::make_unique<LoggedFamily>(log, name);
  };
}

}  // namespace

CoreDeps recording_deps(std::shared_ptr<FamilyLog> log) {
  CoreDeps d;
  // Real HotspotEngine states are built, but only for enabled configs. The atomic exchange lets
  // only the first run of the killer log "stop hotspots".
  d.start_hotspots = [log](const Settings& copy, HotspotUpdateCallback) {
    log->add("start hotspots", &copy);
    auto runner = std::make_unique<HotspotRunner>();
    for (const HotspotConfig& h : copy.hotspots) {
      if (h.enabled) runner->states.push_back(make_shared_state<HotspotEngine>(h, copy.demo));
    }
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    runner->killers.push_back(Killer([log, stopped] {
      if (!stopped->exchange(true)) log->add("stop hotspots");
    }));
    return runner;
  };
  d.start_radios = logged_starter(log, "radios");
  d.start_udp = logged_starter(log, "udp");
  d.start_meshcore = logged_starter(log, "meshcore");
  d.start_ftm400 = logged_starter(log, "ftm400");
  // Logs the keygen program and key path, then returns fixed paths (key and key.pub) and fixed
  // public key text.
  d.ensure_key_pair = [log](const std::filesystem::path& key, std::string_view keygen) -> Result<SshKeyInfo> {
    log->add("keygen " + std::string(keygen) + " " + key.string());
    return SshKeyInfo{key.string(), key.string() + ".pub", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIKey harnwick", false};
  };
  // The fourth argument is not logged; every install reports success.
  d.install_key = [log](const HotspotConfig& h, const std::filesystem::path& key, std::string_view public_key,
                        std::string_view, std::string_view ssh, const std::filesystem::path& helper) {
    log->add("install " + h.id + " " + key.string() + " " + std::string(public_key) + " " + std::string(ssh) + " " +
             helper.string());
    return InstallResult{true, true, "The key is installed and a key login works."};
  };
  d.exe_path = "/opt/harnwick/harnwick";
  // Each QRZ fetch gets this canned error.
  d.qrz_http = std::make_shared<CannedHttpGet>(Error{"Could not reach QRZ: no network in tests"});
  return d;
}

CommandContext offline_context(const ShellServices& shell, const std::filesystem::path& scratch) {
  // Static, so the pointer stored in context.website stays valid after the function returns.
  static const CannedHttpGet offline(Error{"Could not reach the website: no network in tests"});
  CommandContext context{shell};
  // Nothing on these PATHs: an allowed link fails to open instead of reaching a browser, and a
  // host that would be pinged counts as not answered.
  context.links = LinkOpener{};
  context.links.extra_env = {"PATH=" + (scratch / "no-programs").string()};
  context.ping.extra_env = {"PATH=" + (scratch / "no-programs").string()};
  context.website = &offline;
  context.update_address = "https://update.invalid/file";
  return context;
}

// Putting a non-empty directory where the settings file goes makes writing that path fail;
// make_settings_writable removes it again.
void make_settings_unwritable(const std::filesystem::path& settings_path) {
  std::filesystem::remove_all(settings_path);
  std::filesystem::create_directories(settings_path);
  write_file(settings_path / "inside", "x");
}

void make_settings_writable(const std::filesystem::path& settings_path) { std::filesystem::remove_all(settings_path); }

// USERPROFILE points inside the temp dir for the harness's lifetime, and the settings live at
// config/settings.json under it.
CoreHarness::CoreHarness(std::string_view settings_text, CoreDeps deps)
    : profile("USERPROFILE", (dir.path() / "profile").c_str()), settings_path(dir.path() / "config" / "settings.json") {
  start(settings_text, std::move(deps));
}

// The deps are built from the shell's app handle, so their callbacks can emit to the recording
// sink.
CoreHarness::CoreHarness(std::string_view settings_text, const std::function<CoreDeps(const AppHandle&)>& make_deps)
    : profile("USERPROFILE", (dir.path() / "profile").c_str()), settings_path(dir.path() / "config" / "settings.json") {
  start(settings_text, make_deps(shell.services().app));
}

void CoreHarness::start(std::string_view settings_text, CoreDeps deps) {
  // Empty text writes no file, so the Core finds no settings at that path.
  if (!settings_text.empty()) {
    std::filesystem::create_directories(settings_path.parent_path());
    write_file(settings_path, settings_text);
  }
  // Deps without a hotspot starter are replaced as a whole by the recording deps.
  if (!deps.start_hotspots) deps = recording_deps(log);
  core = Core::create(settings_path, "0.0.24", make_hotspot_update_callback(shell.services().app), std::move(deps));
  // Registering under kCoreStateName is what lets the dispatcher's commands find this Core.
  shell.services().states->manage(std::string(kCoreStateName), core);
  dispatch = make_dispatcher(offline_context(shell.services(), dir.path()));
}

CoreHarness::~CoreHarness() {
  shell.stop_pools();
  if (core) core->shutdown();
}

// args_json is passed straight to the fake shell, which runs the command through this harness's
// dispatcher.
FakeAnswer CoreHarness::call(std::string_view command, std::string_view args_json) {
  return shell.call(dispatch, command, args_json);
}

}  // namespace harnwick
