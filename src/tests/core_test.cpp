#include "app/core.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "child_process.h"
#include "core_harness.h"
#include "settings/settings_file.h"
#include "settings/validation.h"

namespace harnwick {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The names in a folder, sorted.
Lines files_in(const fs::path& dir) {
  Lines names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const Lines kStartAll = {"start hotspots", "start radios", "start udp", "start meshcore", "start ftm400"};
const Lines kStopAll = {"stop hotspots", "stop radios", "stop udp", "stop meshcore", "stop ftm400"};
const Lines kRestartAll = {"stop hotspots", "start hotspots", "stop radios",    "start radios",  "stop udp",
                           "start udp",     "stop meshcore",  "start meshcore", "stop ftm400",   "start ftm400"};
const std::string kCouldNotSave = "Could not save settings.json: Is a directory (os error 21)";

HotspotConfig hotspot(std::string id, std::string name, bool enabled = true) {
  HotspotConfig h;
  h.id = std::move(id);
  h.name = std::move(name);
  h.host = "192.168.1.50";
  h.enabled = enabled;
  return h;
}

RadioConfig radio(std::string id, std::string name) {
  RadioConfig r;
  r.id = std::move(id);
  r.name = std::move(name);
  r.source = RadioSourceConfig::udp(2237);
  return r;
}

TEST(Core, StartsAndRestartsEveryFamilyInOrderFromOneCopy) {
  CoreHarness h;
  EXPECT_EQ(h.log->lines(), kStartAll);
  h.log->clear();
  ASSERT_TRUE(h.core->save_callsign("gm4qxz"));  // no restart
  EXPECT_TRUE(h.log->lines().empty());
  h.core->restart();
  EXPECT_EQ(h.log->lines(), kRestartAll);
  const auto copies = h.log->copies();
  ASSERT_EQ(copies.size(), 5u);
  for (const Settings& c : copies) {
    EXPECT_EQ(c, copies[0]);
    EXPECT_EQ(c.callsign, "GM4QXZ");
  }
}

TEST(Core, ShutdownStopsInStartOrderOnceAndNothingStartsAfterIt) {
  CoreHarness h;
  h.log->clear();
  h.core->shutdown();
  EXPECT_EQ(h.log->lines(), kStopAll);
  h.core->shutdown();
  h.core->restart();  // a restart that finishes after the exit hook starts nothing
  EXPECT_EQ(h.log->lines(), kStopAll);
  ASSERT_TRUE(h.core->save_hotspot(hotspot("", "Loft")));  // settings still work; no family starts
  EXPECT_EQ(h.log->lines(), kStopAll);

  StateView s = h.core->snapshot();
  EXPECT_TRUE(s.hotspots.empty());
  EXPECT_TRUE(s.radios.empty());
  EXPECT_EQ(s.configs.size(), 1u);
  EXPECT_EQ(s.udp, default_family_view<UdpView>());
  EXPECT_EQ(s.meshcore, default_family_view<MeshcoreView>());
  EXPECT_EQ(s.ftm400, default_family_view<Ftm400View>());
}

TEST(Core, SnapshotShowsRunningHotspotsAndStoredEntriesApart) {
  CoreHarness h;
  ASSERT_TRUE(h.core->save_hotspot(hotspot("on", "On air")));
  ASSERT_TRUE(h.core->save_hotspot(hotspot("off", "Switched off", false)));
  StateView s = h.core->snapshot();
  ASSERT_EQ(s.hotspots.size(), 1u);
  EXPECT_EQ(s.hotspots[0].id, "on");
  ASSERT_EQ(s.configs.size(), 2u);
  EXPECT_EQ(s.configs[1].id, "off");
  EXPECT_EQ(s.key_path, (h.dir.path() / "profile" / ".ssh" / "zav_harnwick").string());
  EXPECT_EQ(s.settings_path, h.settings_path.string());
  EXPECT_FALSE(s.warning);
  EXPECT_FALSE(s.callsign);
}

TEST(Core, EffectiveKeyPathIgnoresABlankSettingAndTrimsAStoredOne) {
  const std::pair<const char*, std::string> cases[] = {
      {"null", ""}, {"\"\"", ""}, {"\" \\t \"", ""}, {"\"  /keys/my_key \"", "/keys/my_key"}};
  for (const auto& [stored, expected] : cases) {
    CoreHarness h(std::string("{\"keyPath\":") + stored + "}");
    const std::string want = expected.empty() ? default_key_path().string() : expected;
    EXPECT_EQ(h.core->snapshot().key_path, want) << stored;
    auto info = h.core->key_setup();
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info.value().key.private_path, want);
  }
}

// Every settings change whose write fails answers the could-not-save text and leaves the settings
// (in memory and on disk) and the workers as they were.
TEST(Core, AFailedWriteTakesTheChangeBackAndRestartsNothing) {
  CoreHarness h;
  ASSERT_TRUE(h.core->save_hotspot(hotspot("loft", "Loft")));
  ASSERT_TRUE(h.core->save_radio(radio("rig", "Rig")));
  ASSERT_TRUE(h.core->save_callsign("GM4QXZ"));
  const StateView before = h.core->snapshot();
  make_settings_unwritable(h.settings_path);
  h.log->clear();

  const std::vector<std::pair<const char*, std::function<std::string()>>> changes = {
      {"save_hotspot", [&] { return h.core->save_hotspot(hotspot("", "Shack Pi")).error(); }},
      {"save_hotspot edit", [&] { return h.core->save_hotspot(hotspot("loft", "Attic")).error(); }},
      {"save_radio", [&] { return h.core->save_radio(radio("", "New rig")).error(); }},
      {"remove_hotspot", [&] { return h.core->remove_hotspot("loft").error(); }},
      {"remove_radio", [&] { return h.core->remove_radio("rig").error(); }},
      {"save_udp", [&] { return h.core->save_udp(UdpConfig{"127.0.0.1", 2237}).error(); }},
      {"save_ftm400", [&] { return h.core->save_ftm400(FtmConfig{"COM3", 9600}).error(); }},
      {"save_callsign", [&] { return h.core->save_callsign("").error(); }},
  };
  for (const auto& [name, change] : changes) {
    EXPECT_EQ(change(), kCouldNotSave) << name;
    const StateView after = h.core->snapshot();
    EXPECT_EQ(after.configs, before.configs) << name;
    EXPECT_EQ(after.radio_configs, before.radio_configs) << name;
    EXPECT_EQ(after.callsign, before.callsign) << name;
    EXPECT_EQ(after.udp, before.udp) << name;
  }
  EXPECT_TRUE(h.log->lines().empty());

  // The operator retries once the file is writable: one new entry, not a second one.
  make_settings_writable(h.settings_path);
  auto id = h.core->save_hotspot(hotspot("", "Shack Pi"));
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(id.value(), "shack-pi");
  EXPECT_EQ(h.core->snapshot().configs.size(), 2u);
  EXPECT_EQ(h.log->lines(), kRestartAll);
}

TEST(Core, ChecksComeBeforeTheWriteAndChangeNothing) {
  CoreHarness h;
  h.log->clear();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {h.core->save_hotspot(hotspot("", "")).error(), std::string(kHotspotNameMessage)},
      {h.core->save_udp(UdpConfig{"", 2237}).error(), std::string(kUdpHostMessage)},
      {h.core->save_udp(UdpConfig{"127.0.0.1", 80}).error(), std::string(kUdpPortMessage)},
      {h.core->save_ftm400(FtmConfig{"COM3", 1234}).error(), std::string(kFtmBaudMessage)},
      {h.core->remove_hotspot("gone").error(), std::string(kHotspotGoneText)},
      {h.core->remove_radio("gone").error(), std::string(kRadioGoneText)},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
  EXPECT_TRUE(h.log->lines().empty());
  auto stored = Settings::load(h.settings_path);
  EXPECT_EQ(stored.settings, Settings{});
}

TEST(Core, DeviceSettingsAreTrimmedStoredAndRestart) {
  CoreHarness h;
  h.log->clear();
  ASSERT_TRUE(h.core->save_udp(UdpConfig{" 127.0.0.1 ", 2237}));
  ASSERT_TRUE(h.core->save_ftm400(FtmConfig{"\t/dev/ttyUSB0 ", 4800}));
  const Settings stored = Settings::load(h.settings_path).settings;
  EXPECT_EQ(stored.udp, (UdpConfig{"127.0.0.1", 2237}));
  EXPECT_EQ(stored.ftm400, (FtmConfig{"/dev/ttyUSB0", 4800}));
  ASSERT_TRUE(h.core->save_udp(std::nullopt));
  EXPECT_FALSE(Settings::load(h.settings_path).settings.udp);
  EXPECT_EQ(h.log->hotspot_copies().size(), 3u);  // one restart per change
  EXPECT_FALSE(h.log->hotspot_copies().back().udp);
}

TEST(Core, CallsignsAreCheckedAndStoredInCapitals) {
  const std::pair<const char*, std::optional<std::string>> ok[] = {
      {"gm4qxz", "GM4QXZ"}, {" GM4QXZ/P ", "GM4QXZ/P"}, {"", std::nullopt}, {"  ", std::nullopt}, {"m0a", "M0A"}};
  const char* refused[] = {"AB", "ABCDEF", "1234", "GM4 QXZ", "GM4QXZ/P/MMXX", "G\u00c94QXZ", "GM4-QXZ"};
  CoreHarness h;
  for (const auto& [typed, stored] : ok) {
    ASSERT_TRUE(h.core->save_callsign(typed)) << typed;
    EXPECT_EQ(h.core->snapshot().callsign, stored) << typed;
  }
  ASSERT_TRUE(h.core->save_callsign("GM4QXZ"));
  for (const char* typed : refused) {
    auto r = h.core->save_callsign(typed);
    ASSERT_FALSE(r) << typed;
    EXPECT_EQ(r.error(), kCallsignText);
    EXPECT_EQ(h.core->snapshot().callsign, "GM4QXZ");
  }
}

TEST(Core, SetDemoRestartsRegardlessAndAGoodSaveClearsItsOwnNotice) {
  CoreHarness h;
  make_settings_unwritable(h.settings_path);
  h.log->clear();
  h.core->set_demo(true);
  EXPECT_EQ(h.log->lines(), kRestartAll);
  EXPECT_TRUE(h.log->hotspot_copies().back().demo);
  StateView s = h.core->snapshot();
  EXPECT_TRUE(s.demo);
  EXPECT_EQ(s.warning, kCouldNotSave);

  make_settings_writable(h.settings_path);
  h.log->clear();
  h.core->set_demo(true);  // the same value still writes and restarts
  EXPECT_EQ(h.log->lines(), kRestartAll);
  EXPECT_FALSE(h.core->snapshot().warning);
  EXPECT_TRUE(Settings::load(h.settings_path).settings.demo);
}

// The first write after a load that could not use the file keeps that file beside the new one,
// bytes as they were, and the notice then says where it is instead of "the file was not changed".
// Later writes keep nothing more; a failed demo save shows its own text only while it lasts.
TEST(Core, TheFirstSaveAfterABadLoadKeepsTheOldFileAndTheNoticeSaysWhere) {
  const std::string cut_off = "{\"hotspots\": [{\"id\": \"loft\", \"name\": \"Loft\", \"host\": \"192.168";
  const std::vector<std::pair<const char*, std::function<void(Core&)>>> first_saves = {
      {"save_callsign", [](Core& c) { ASSERT_TRUE(c.save_callsign("G4ABC")); }},
      {"save_hotspot", [](Core& c) { ASSERT_TRUE(c.save_hotspot(hotspot("", "Shack"))); }},
      {"set_demo", [](Core& c) { c.set_demo(true); }},
  };
  for (const auto& [name, first_save] : first_saves) {
    CoreHarness h(cut_off);
    const fs::path folder = h.settings_path.parent_path();
    const auto notice = h.core->snapshot().warning;
    ASSERT_TRUE(notice) << name;
    ASSERT_TRUE(notice->ends_with("). Using the defaults; the file was not changed.")) << *notice;
    EXPECT_EQ(files_in(folder), Lines{"settings.json"}) << name;

    first_save(*h.core);
    const Lines files = files_in(folder);
    ASSERT_EQ(files.size(), 2u) << name;
    EXPECT_EQ(files[0], "settings.json");
    EXPECT_TRUE(files[1].starts_with("settings.json.unreadable-")) << files[1];
    const fs::path kept = folder / files[1];
    EXPECT_EQ(read_file(kept), cut_off) << name;
    EXPECT_EQ(h.core->snapshot().warning,
              notice->substr(0, notice->find(". Using the defaults;")) +
                  ". Using the defaults; the old file was kept as " + kept.string() + ".")
        << name;
    EXPECT_NE(h.call("get_state").outcome.text.find("the old file was kept as " + kept.string()), std::string::npos);
    EXPECT_NE(Settings::load(h.settings_path).settings, Settings{}) << name;  // the change was written

    ASSERT_TRUE(h.core->save_callsign("M0ABC"));
    EXPECT_EQ(files_in(folder), files) << name;
    EXPECT_EQ(read_file(kept), cut_off) << name;
  }
}

// The temporary files of a save that was stopped (they may hold the QRZ password) are removed when
// the Core starts, before it reads the settings. Names that only look like one stay, and so do a
// link named like one, a folder named like one and what they lead to.
TEST(Core, StartingRemovesWhatAStoppedSaveLeftBehind) {
  TempDir dir{"core-leftovers"};
  const fs::path folder = dir.path() / "config";
  fs::create_directories(folder / ".settings.json.tmp-Folder");
  write_file(folder / "settings.json", "{\"callsign\": \"G4ABC\"}");
  const std::string secret = "{\"qrz\": {\"username\": \"G4ABC\", \"password\": \"hunter2\"}}";
  for (const char* leftover : {".settings.json.tmp-a1B2c3", ".settings.json.tmp-XXXXXX", ".settings.json.tmp-000000"}) {
    write_file(folder / leftover, secret);
  }
  const Lines stay = {".other.json.tmp-a1B2c3", ".settings.json.tmp-Folder", ".settings.json.tmp-L1nk00",
                      ".settings.json.tmp-a1B2c",  ".settings.json.tmp-a1B2c3d", ".settings.json.tmp-a1_2c3",
                      ".settings.json.tmpfoo",    "settings.json",            "settings.json.tmp-a1B2c3"};
  write_file(dir.path() / "outside", "outside");
  fs::create_symlink("../outside", folder / ".settings.json.tmp-L1nk00");
  for (const std::string& name : stay) {
    if (!fs::exists(fs::symlink_status(folder / name))) write_file(folder / name, "keep");
  }

  std::shared_ptr<Core> core = Core::create(folder / "settings.json", "0.0.24", {}, CoreDeps{});
  EXPECT_EQ(files_in(folder), stay);
  EXPECT_EQ(read_file(dir.path() / "outside"), "outside");
  EXPECT_EQ(read_file(folder / ".settings.json.tmpfoo"), "keep");
  EXPECT_EQ(core->snapshot().callsign, "G4ABC");
  core->shutdown();
}

// The case met most: a settings.json left by a run with sudo (root's, readable by root only) in the
// user's own folder. The load cannot read it and runs on the defaults; the first save still works,
// and the old file is kept, owner and mode as they were, under the name the notice gives.
TEST(Core, AnotherUsersUnreadableFileIsKeptByTheFirstSave) {
  if (const std::string why = why_others_files_cannot_be_linked(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir{"core-sudo"};
  ::chmod(dir.path().c_str(), 0755);
  const fs::path folder = dir.path() / "config";
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), kNobodyId, kNobodyId), 0);
  const fs::path file = folder / "settings.json";
  const std::string old_text = "{\"callsign\": \"G4ABC\"}";
  write_file(file, old_text);
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);

  // The child answers 0, or from 100 on the first step that did not hold.
  const int status = run_in_child([&] {
    if (!become_nobody()) return 100;
    std::shared_ptr<Core> core = Core::create(file, "0.0.24", {}, CoreDeps{});
    const std::string unreadable = "Could not read settings.json: " + os_error_text(EACCES);
    if (core->snapshot().warning != unreadable) return 101;
    if (Status saved = core->save_callsign("M0ABC"); !saved) {
      std::fprintf(stderr, "the save failed: %s\n", saved.error().c_str());
      return 102;
    }
    const Lines names = files_in(folder);
    if (names.size() != 2 || !names[1].starts_with("settings.json.unreadable-")) return 103;
    const std::string kept = (folder / names[1]).string();
    if (core->snapshot().warning != unreadable + ". Using the defaults; the old file was kept as " + kept + ".") {
      return 104;
    }
    core->shutdown();
    return 0;
  });
  ASSERT_EQ(status, 0);
  const Lines names = files_in(folder);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "settings.json");
  EXPECT_EQ(Settings::load(file).settings.callsign, "M0ABC");
  const fs::path kept = folder / names[1];
  EXPECT_EQ(read_file(kept), old_text);
  EXPECT_EQ(mode_of(kept), 0600u);
  struct stat st {};
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobodyId);
}

// The program stopped at each step of its first save over a settings.json of root's that it cannot
// read, on a file system that cannot swap two names (so the old file moves aside first and
// settings.json is missing until the new one is moved in), then started again with sudo: the start
// finds the old file in place or the settings that were saved, the old bytes stay under
// settings.json, the save's kept name or a name the warning gives, and no file of the save's stays.
TEST(Core, AStopAtAnyStepOfASaveAndAStartWithSudoLoseNoSettings) {
  if (const std::string why = why_others_files_cannot_be_linked(); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = why_name_swaps_cannot_be_refused(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir{"core-cut"};
  ::chmod(dir.path().c_str(), 0755);
  const fs::path folder = dir.path() / "config";
  const fs::path file = folder / "settings.json";
  const std::string old_text = "{\"callsign\": \"G4ABC\"}";
  const auto prepare = [&] {
    fs::remove_all(folder);
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), kNobodyId, kNobodyId), 0);
    write_file(file, old_text);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  };
  const auto start_and_save = [&] {
    if (!become_nobody() || !refuse_name_swaps()) return 100;
    std::shared_ptr<Core> core = Core::create(file, "0.0.24", {}, CoreDeps{});
    const bool saved = static_cast<bool>(core->save_callsign("M0ABC"));
    core->shutdown();
    return saved ? 0 : 101;
  };
  bool moved_in = false;
  const auto check = [&](const std::string& at) {
    std::shared_ptr<Core> core = Core::create(file, "0.0.24", {}, CoreDeps{});
    const StateView view = core->snapshot();
    core->shutdown();
    const std::string warning = view.warning.value_or("");
    bool old_survives = read_file(file) == old_text;
    if (old_survives) {
      EXPECT_EQ(view.callsign, "G4ABC") << at;
    } else {
      EXPECT_EQ(view.callsign, "M0ABC") << at << "; warning: " << warning;
    }
    for (const std::string& name : files_in(folder)) {
      EXPECT_FALSE(name.starts_with(".settings.json.")) << at << ": " << name << " is left";
      const bool named = warning.find((folder / name).string()) != std::string::npos;
      if (name.starts_with("settings.json.kept-")) {
        EXPECT_TRUE(named) << at << ": " << name << "; warning: " << warning;
      }
      if (read_file(folder / name) == old_text && (named || name.starts_with("settings.json.unreadable-"))) {
        old_survives = true;
      }
    }
    EXPECT_TRUE(old_survives) << at << "; warning: " << warning;
    if (warning.starts_with("settings.json was missing after a save that was cut short;")) moved_in = true;
  };
  if (!stop_at_each_system_call(prepare, start_and_save, check)) {
    GTEST_SKIP() << "this system does not let a test trace its own child process";
  }
  if (HasFatalFailure()) return;
  EXPECT_TRUE(moved_in);
  EXPECT_EQ(Settings::load(file).settings.callsign, "M0ABC");
}

// A load that used the file, or found none, keeps nothing.
TEST(Core, ACleanLoadKeepsNoOtherFile) {
  for (const std::string_view text : {std::string_view{}, std::string_view{"{\"callsign\": \"G4ABC\"}"}}) {
    CoreHarness h(text);
    ASSERT_TRUE(h.core->save_callsign("M0ABC"));
    h.core->set_demo(true);
    EXPECT_EQ(files_in(h.settings_path.parent_path()), Lines{"settings.json"}) << text;
    EXPECT_FALSE(h.core->snapshot().warning) << text;
  }
}

// When the old file cannot be kept (here its name, reached through a link put in after the load,
// leaves no room for the suffix), nothing is written: the command fails and the file stays. A
// failed demo save shows its own text only until a demo save works.
TEST(Core, AnOldFileThatCannotBeKeptIsNotReplaced) {
  CoreHarness h("{not json");
  const fs::path folder = h.settings_path.parent_path();
  const std::string long_name(240, 's');
  fs::rename(h.settings_path, folder / long_name);
  fs::create_symlink(long_name, h.settings_path);
  const auto notice = h.core->snapshot().warning;
  const std::string cannot_keep =
      "Could not save settings.json: the old file could not be kept: " + os_error_text(ENAMETOOLONG);

  auto saved = h.core->save_callsign("G4ABC");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), cannot_keep);
  EXPECT_EQ(h.core->snapshot().warning, notice);
  h.core->set_demo(true);
  EXPECT_EQ(h.core->snapshot().warning, cannot_keep);
  EXPECT_EQ(files_in(folder), (Lines{"settings.json", long_name}));
  EXPECT_EQ(read_file(folder / long_name), "{not json");

  fs::remove(h.settings_path);
  fs::rename(folder / long_name, h.settings_path);
  h.core->set_demo(true);
  const auto kept_notice = h.core->snapshot().warning;
  ASSERT_TRUE(kept_notice);
  EXPECT_TRUE(kept_notice->starts_with("settings.json could not be read (")) << *kept_notice;
  EXPECT_NE(kept_notice->find("; the old file was kept as "), std::string::npos) << *kept_notice;
  EXPECT_TRUE(Settings::load(h.settings_path).settings.demo);
}

TEST(Core, KeySetupGivesTheManualCommandsAndOneTestPerStoredHotspot) {
  CoreHarness h;
  auto empty = h.core->key_setup();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty.value().test_commands.empty());
  EXPECT_NE(empty.value().pi_commands.find("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIKey harnwick"), std::string::npos);
  ASSERT_TRUE(h.core->save_hotspot(hotspot("a", "A")));
  ASSERT_TRUE(h.core->save_hotspot(hotspot("b", "B", false)));
  auto two = h.core->key_setup();
  ASSERT_TRUE(two);
  EXPECT_EQ(two.value().test_commands.size(), 2u);
  EXPECT_EQ(two.value().key.public_path, two.value().key.private_path + ".pub");
}

TEST(Core, KeySetupRefusesAKeyWithUnexpectedCharacters) {
  auto log = std::make_shared<FamilyLog>();
  CoreDeps deps = recording_deps(log);
  deps.ensure_key_pair = [](const std::filesystem::path& key, std::string_view) -> Result<SshKeyInfo> {
    return SshKeyInfo{key.string(), key.string() + ".pub", "ssh-ed25519 AAAA; rm -rf ~", true};
  };
  CoreHarness h({}, deps);
  auto r = h.core->key_setup();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kUnexpectedKeyText);
}

TEST(Core, InstallKeyUsesTheStoredHotspotAndRestartsOnlyWhenTheKeyWentOn) {
  auto log = std::make_shared<FamilyLog>();
  CoreDeps deps = recording_deps(log);
  std::atomic<bool> succeed{false};
  deps.install_key = [&, log](const HotspotConfig& hs, const std::filesystem::path&, std::string_view, std::string_view,
                              std::string_view ssh, const std::filesystem::path& helper) {
    log->add("install " + hs.id + " " + std::string(ssh) + " " + helper.string());
    return InstallResult{succeed.load(), false, succeed ? "Saved, but the key login failed." : "Wrong password."};
  };
  CoreHarness h({}, deps);
  ASSERT_TRUE(h.core->save_hotspot(hotspot("loft", "Loft")));
  log->clear();

  auto gone = h.core->install_key("attic", "pw");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), kHotspotGoneText);
  EXPECT_TRUE(log->lines().empty());  // no key generator, no SSH client

  auto refused = h.core->install_key("loft", "wrong");
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused.value().ok);
  Lines want = {"keygen ssh-keygen " + default_key_path().string(), "install loft ssh /opt/harnwick/harnwick"};
  EXPECT_EQ(log->lines(), want);

  log->clear();
  succeed = true;
  auto saved = h.core->install_key("loft", "right");
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved.value().ok);
  EXPECT_FALSE(saved.value().key_login_works);
  want.insert(want.end(), kRestartAll.begin(), kRestartAll.end());
  EXPECT_EQ(log->lines(), want);
}

// setup_key and install_key at the same moment never run two key generators on the same files.
TEST(Core, KeyCommandsNeverRunTwoKeyGeneratorsAtOnce) {
  auto log = std::make_shared<FamilyLog>();
  CoreDeps deps = recording_deps(log);
  auto inside = std::make_shared<std::atomic<int>>(0);
  auto overlapped = std::make_shared<std::atomic<bool>>(false);
  deps.ensure_key_pair = [inside, overlapped](const std::filesystem::path& key, std::string_view) -> Result<SshKeyInfo> {
    if (inside->fetch_add(1) != 0) overlapped->store(true);
    for (int i = 0; i < 200; ++i) std::this_thread::yield();  // widen the window a concurrent caller would hit
    inside->fetch_sub(1);
    return SshKeyInfo{key.string(), key.string() + ".pub", "ssh-ed25519 AAAAKEY harnwick", false};
  };
  deps.install_key = [](const HotspotConfig&, const std::filesystem::path&, std::string_view, std::string_view,
                        std::string_view, const std::filesystem::path&) { return InstallResult{false, false, "no"}; };
  CoreHarness h({}, deps);
  ASSERT_TRUE(h.core->save_hotspot(hotspot("loft", "Loft")));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        if (t % 2) EXPECT_TRUE(h.core->key_setup());
        else EXPECT_TRUE(h.core->install_key("loft", "pw"));
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlapped->load());
}

// The exit hook's shutdown while an install runs: it waits for the install, and the install's
// restart afterwards starts nothing; later key commands start no process.
TEST(Core, ShutdownWaitsForARunningInstallWhoseRestartThenStartsNothing) {
  auto log = std::make_shared<FamilyLog>();
  CoreDeps deps = recording_deps(log);
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  deps.install_key = [&entered, released](const HotspotConfig&, const std::filesystem::path&, std::string_view,
                                          std::string_view, std::string_view, const std::filesystem::path&) {
    entered.set_value();
    released.wait();
    return InstallResult{true, true, "Installed."};
  };
  CoreHarness h({}, deps);
  ASSERT_TRUE(h.core->save_hotspot(hotspot("loft", "Loft")));
  auto install = std::async(std::launch::async, [&] { return h.core->install_key("loft", "pw"); });
  entered.get_future().wait();
  log->clear();
  std::atomic<bool> shut{false};
  std::thread exit_hook([&] {
    h.core->shutdown();
    shut = true;
  });
  while (log->lines().size() < kStopAll.size()) std::this_thread::yield();
  EXPECT_FALSE(shut.load());  // still waiting for the install
  release.set_value();
  exit_hook.join();
  ASSERT_TRUE(install.get());
  EXPECT_EQ(log->lines(), kStopAll);

  auto late = h.core->install_key("loft", "pw");
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), kClosingText);
  EXPECT_EQ(h.core->key_setup().error(), kClosingText);
}

// Stand-in child processes of a key command: they run until the exit ends them.
struct FakeChildren {
  std::mutex mutex;
  std::condition_variable changed;
  bool running = false;
  bool ended = false;

  // Blocks as a command blocks on its SSH client or key generator.
  void run_until_ended() {
    std::unique_lock lock(mutex);
    running = true;
    changed.notify_all();
    changed.wait(lock, [this] { return ended; });
  }
  void end_all() {
    std::lock_guard lock(mutex);
    ended = true;
    changed.notify_all();
  }
  bool wait_running() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kHangGuard, [this] { return running; });
  }
  static constexpr auto kHangGuard = std::chrono::seconds(30);
};

// The exit while a key command waits for its children: shutdown() ends them instead of waiting
// out their deadlines, and the command, whatever its children's end made of it, answers that
// the program is closing.
TEST(Core, ShutdownEndsTheChildrenAKeyCommandWaitsForAndTheCommandAnswersClosing) {
  struct Case {
    const char* name;
    bool install;  // install_key; else setup_key (the key generator alone)
  };
  for (const Case c : {Case{"install_key", true}, Case{"setup_key", false}}) {
    SCOPED_TRACE(c.name);
    auto log = std::make_shared<FamilyLog>();
    CoreDeps deps = recording_deps(log);
    auto children = std::make_shared<FakeChildren>();
    deps.end_children = [children] { children->end_all(); };
    if (c.install) {
      // What the real installer makes of an SSH client killed under it.
      deps.install_key = [children](const HotspotConfig&, const std::filesystem::path&, std::string_view,
                                    std::string_view, std::string_view, const std::filesystem::path&) {
        children->run_until_ended();
        return InstallResult{false, false,
                             "The Pi refused that password (or that user cannot log in). Check the user name and "
                             "password."};
      };
    } else {
      deps.ensure_key_pair = [children](const std::filesystem::path&, std::string_view) -> Result<SshKeyInfo> {
        children->run_until_ended();
        return Error{"ssh-keygen failed: "};
      };
    }
    CoreHarness h({}, deps);
    ASSERT_TRUE(h.core->save_hotspot(hotspot("loft", "Loft")));
    // The command's answer: its error, or the message of a result.
    auto command = std::async(std::launch::async, [&]() -> std::string {
      if (c.install) {
        auto r = h.core->install_key("loft", "pw");
        return r ? "result: " + r.value().message : r.error();
      }
      auto r = h.core->key_setup();
      return r ? "result: " + r.value().pi_commands : r.error();
    });
    ASSERT_TRUE(children->wait_running());
    auto shut = std::async(std::launch::async, [&] { h.core->shutdown(); });
    const bool returned = shut.wait_for(FakeChildren::kHangGuard) == std::future_status::ready;
    children->end_all();  // lets a shutdown that still waits finish, so the test can end
    shut.wait();
    EXPECT_TRUE(returned) << "shutdown() waited for the command instead of ending its children";
    EXPECT_EQ(command.get(), kClosingText);
  }
}

// A restart that arrives while another is between two families waits for it, so every family
// ends up started from the later copy and the two never interleave.
TEST(Core, ASecondRestartWaitsForTheFirstToFinishEveryFamily) {
  auto log = std::make_shared<FamilyLog>();
  CoreDeps deps = recording_deps(log);
  auto real_start = deps.start_hotspots;
  auto armed = std::make_shared<std::atomic<bool>>(false);
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  deps.start_hotspots = [&, real_start, armed](const Settings& copy, HotspotUpdateCallback cb) {
    auto runner = real_start(copy, cb);
    if (armed->exchange(false)) {
      entered.set_value();
      released.wait();  // the first restart stops between the hotspots and the radios
    }
    return runner;
  };
  CoreHarness h({}, deps);
  log->clear();
  armed->store(true);
  std::thread first([&] { h.core->restart(); });
  entered.get_future().wait();
  std::thread second([&] {
    ASSERT_TRUE(h.core->save_callsign("GM4QXZ"));
    h.core->restart();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the second reach the restart
  release.set_value();
  first.join();
  second.join();
  Lines want = kRestartAll;
  want.insert(want.end(), kRestartAll.begin(), kRestartAll.end());
  EXPECT_EQ(log->lines(), want);
  const auto copies = log->copies();
  ASSERT_EQ(copies.size(), 10u);
  for (std::size_t i = 5; i < 10; ++i) EXPECT_EQ(copies[i].callsign, "GM4QXZ");
}

}  // namespace
}  // namespace harnwick
