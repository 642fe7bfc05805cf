#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "child_process.h"
#include "first_start_text.h"
#include "scoped_env.h"
#include "settings/records.h"
#include "settings/settings_writer.h"
#include "test_files.h"

namespace harnwick {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Settings sample_settings() {
  Settings s;
  s.key_path = "  /keys/id  ";
  s.hotspots.push_back({"hs", "Hotspot", "192.168.1.50", "pi-star", 22, true});
  s.radios.push_back({"r", "Radio", RadioSourceConfig::omnirig(3), false});
  s.qrz = QrzCreds{"G4ABC", "secret \"pass\""};
  s.callsign = "G4ABC";
  return s;
}

// ---------------------------------------------------------------------------------------------
// Saving

TEST(SettingsSave, CreatesMissingFoldersPrivatelyAndWritesTheWholeText) {
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  const fs::path file = tmp.path() / "a" / "b" / "settings.json";
  auto saved = Settings{}.save(file);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(read_file(file), kFirstStartText);
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(tmp.path() / "a"), 0700u);
  EXPECT_EQ(mode_of(tmp.path() / "a" / "b"), 0700u);
  EXPECT_EQ(mode_of(tmp.path()), 0755u);  // a folder that already existed keeps its mode
  EXPECT_EQ(names_in(file.parent_path()), std::vector<std::string>{"settings.json"});
}

TEST(SettingsSave, ReplacesTheOldFileAsAWholeAndLeavesNoOtherFile) {
  TempDir tmp;
  const fs::path file = tmp.path() / "settings.json";
  write_file(file, std::string(10000, 'x'));  // longer than the new text
  ::chmod(file.c_str(), 0644);
  const Settings s = sample_settings();
  auto saved = s.save(file);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(read_file(file), settings_json_text(s));
  EXPECT_EQ(mode_of(file), 0600u);  // the password is never left readable by others
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"settings.json"});
}

// An operator who keeps the file elsewhere and links to it keeps the link: the save replaces the
// content of the file the link points to, and no temporary file stays behind in either folder.
TEST(SettingsSave, ALinkedSettingsFileStaysALinkAndItsTargetGetsTheText) {
  TempDir tmp;
  fs::create_directory(tmp.path() / "real");
  fs::create_directory(tmp.path() / "config");
  const fs::path real = tmp.path() / "real" / "settings.json";
  const fs::path link = tmp.path() / "config" / "settings.json";
  write_file(real, "{}");
  fs::create_symlink("../real/settings.json", link);
  const Settings s = sample_settings();
  auto saved = s.save(link);
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), fs::path("../real/settings.json"));
  EXPECT_EQ(read_file(real), settings_json_text(s));
  EXPECT_EQ(names_in(tmp.path() / "real"), std::vector<std::string>{"settings.json"});
  EXPECT_EQ(names_in(tmp.path() / "config"), std::vector<std::string>{"settings.json"});
}

// Links are followed to their end, each read from its own folder; a link to a file that is not
// there yet makes the save create that file. The links stay links.
TEST(SettingsSave, AChainOfLinksIsFollowedToTheFileOrToWhereItWouldBe) {
  TempDir tmp;
  for (const char* dir : {"config", "mid", "real"}) fs::create_directory(tmp.path() / dir);
  const fs::path link = tmp.path() / "config" / "settings.json";
  const fs::path real = tmp.path() / "real" / "harnwick.json";
  fs::create_symlink("../mid/next", link);
  fs::create_symlink("../real/harnwick.json", tmp.path() / "mid" / "next");
  const Settings s = sample_settings();
  for (const bool target_exists : {false, true}) {
    if (target_exists) write_file(real, "{}");
    auto saved = s.save(link);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(read_file(real), settings_json_text(s)) << target_exists;
    EXPECT_EQ(fs::read_symlink(link), fs::path("../mid/next"));
    EXPECT_EQ(fs::read_symlink(tmp.path() / "mid" / "next"), fs::path("../real/harnwick.json"));
    EXPECT_EQ(names_in(tmp.path() / "real"), std::vector<std::string>{"harnwick.json"});
    EXPECT_EQ(names_in(tmp.path() / "config"), std::vector<std::string>{"settings.json"});
  }
}

// A save never writes over, or beside, what is not a regular file: a link to a named pipe, a
// device, a folder or back to itself, and a named pipe in the file's own place, make it fail with
// the reason, and everything stays as it was (no temporary file either).
TEST(SettingsSave, WhatIsNotARegularFileIsNeverReplaced) {
  TempDir tmp;
  fs::create_directory(tmp.path() / "config");
  fs::create_directory(tmp.path() / "things");
  const fs::path pipe = tmp.path() / "things" / "pipe";
  const fs::path device = tmp.path() / "things" / "null";
  const fs::path folder = tmp.path() / "things" / "folder";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(folder);
  const fs::path link = tmp.path() / "config" / "settings.json";
  struct Case {
    fs::path path;    // what is saved to
    fs::path points;  // where the link at `path` points; empty when `path` is no link
    std::string error;
  };
  std::vector<Case> cases = {
      {link, pipe, "it is a named pipe, not a regular file"},
      {link, folder, os_error_text(EISDIR)},
      {link, link, os_error_text(ELOOP)},
      {pipe, {}, "it is a named pipe, not a regular file"},
  };
  // A device node of its own (the null device's numbers), so that nothing real is at stake.
  if (::mknod(device.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0) {
    cases.push_back({link, device, "it is a device, not a regular file"});
  }
  const std::vector<std::string> things = names_in(tmp.path() / "things");
  for (const Case& c : cases) {
    if (!c.points.empty()) {
      fs::remove(link);
      fs::create_symlink(c.points, link);
    }
    auto saved = sample_settings().save(c.path);
    ASSERT_FALSE(saved) << c.path << " -> " << c.points;
    EXPECT_EQ(saved.error(), c.error) << c.points;
    if (!c.points.empty()) {
      EXPECT_EQ(fs::read_symlink(link), c.points);
    }
    EXPECT_EQ(names_in(tmp.path() / "config"), std::vector<std::string>{"settings.json"}) << c.points;
    EXPECT_EQ(names_in(tmp.path() / "things"), things) << c.points;
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe))) << c.points;
    EXPECT_TRUE(fs::is_empty(folder)) << c.points;
  }
  if (fs::exists(fs::symlink_status(device))) {
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(device)));
  }
}

TEST(SettingsSave, AFolderNamedSettingsJsonMakesEverySaveFail) {
  TempDir tmp;
  const fs::path file = tmp.path() / "settings.json";
  fs::create_directory(file);
  write_file(file / "inside", "kept");
  for (int i = 0; i < 2; ++i) {
    auto saved = Settings{}.save(file);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), os_error_text(EISDIR));
    EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
  }
  EXPECT_EQ(read_file(file / "inside"), "kept");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"settings.json"});  // no temporary file
}

TEST(SettingsSave, AParentThatIsAFileFailsBeforeWritingAnything) {
  TempDir tmp;
  write_file(tmp.path() / "plain", "x");
  auto saved = Settings{}.save(tmp.path() / "plain" / "sub" / "settings.json");
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("(os error "), std::string::npos) << saved.error();
  EXPECT_EQ(read_file(tmp.path() / "plain"), "x");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"plain"});
}

// In a child process: limits the file size, saves, and exits 0 when the save failed with the
// system's error and left the old file and the folder as they were.
void save_with_file_size_limit(const Settings& s, const fs::path& file, const std::string& old_text,
                               const fs::path& dir) {
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit;
  limit.rlim_cur = 100;
  limit.rlim_max = 100;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  auto saved = s.save(file);
  const bool ok = !saved && saved.error() == os_error_text(EFBIG) && read_file(file) == old_text &&
                  names_in(dir) == std::vector<std::string>{"settings.json"};
  std::_Exit(ok ? 0 : 1);
}

// A write that fails halfway (here: the file-size limit) leaves the old file whole and removes
// the temporary file. Runs in a child process so the limit cannot touch anything else.
TEST(SettingsSave, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  TempDir tmp;
  const fs::path file = tmp.path() / "settings.json";
  const std::string old_text = settings_json_text(sample_settings());
  write_file(file, old_text);
  Settings bigger = sample_settings();
  bigger.callsign = std::string(5000, 'C');
  EXPECT_EXIT(save_with_file_size_limit(bigger, file, old_text, tmp.path()),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(file), old_text);
}

// ---------------------------------------------------------------------------------------------
// Keeping a file that could not be used

std::chrono::system_clock::time_point at_18_10_28() {
  using namespace std::chrono;
  return sys_days{year{2026} / 12 / 14} + hours{18} + minutes{10} + seconds{28} + milliseconds{900};
}

// The kept file is the old one, bytes and mode; the save that follows replaces only settings.json;
// a second keep at the same second takes the next free name and never touches the first.
TEST(KeepUnusableSettingsFile, KeepsBytesAndModeUnderAFreeNameBesideTheFile) {
  TempDir tmp;
  const fs::path file = tmp.path() / "settings.json";
  const std::string bad = "{\"hotspots\": [{\"name\": \"Lo\xff\"";
  write_file(file, bad);
  ::chmod(file.c_str(), 0640);
  auto kept = keep_unusable_settings_file(file, sample_settings(), at_18_10_28());
  ASSERT_TRUE(kept) << kept.error();
  ASSERT_TRUE(kept.value());
  EXPECT_EQ(kept.value()->path, tmp.path() / "settings.json.unreadable-20261214T181028Z");
  EXPECT_FALSE(kept.value()->saved);
  EXPECT_EQ(read_file(file), bad);
  ASSERT_TRUE(sample_settings().save(file));
  EXPECT_EQ(read_file(file), settings_json_text(sample_settings()));
  EXPECT_EQ(read_file(kept.value()->path), bad);
  EXPECT_EQ(mode_of(kept.value()->path), 0640u);

  write_file(file, "second");
  auto again = keep_unusable_settings_file(file, sample_settings(), at_18_10_28());
  ASSERT_TRUE(again && again.value()) << (again ? "" : again.error());
  EXPECT_EQ(again.value()->path, tmp.path() / "settings.json.unreadable-20261214T181028Z-2");
  EXPECT_EQ(read_file(again.value()->path), "second");
  EXPECT_EQ(read_file(kept.value()->path), bad);
  EXPECT_EQ(kept_file_notice("Could not read settings.json: x", kept.value()->path),
            "Could not read settings.json: x. Using the defaults; the old file was kept as " +
                kept.value()->path.string() + ".");
}

// Through a link the file kept is the one the save would replace, beside it; with no regular file
// there, nothing is kept.
TEST(KeepUnusableSettingsFile, KeepsTheLinkedFileAndNothingWhereThereIsNoFile) {
  TempDir tmp;
  fs::create_directory(tmp.path() / "real");
  fs::create_directory(tmp.path() / "config");
  const fs::path link = tmp.path() / "config" / "settings.json";
  fs::create_symlink("../real/harnwick.json", link);
  auto nothing = keep_unusable_settings_file(link, sample_settings(), at_18_10_28());
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing.value(), std::nullopt);

  write_file(tmp.path() / "real" / "harnwick.json", "");
  auto kept = keep_unusable_settings_file(link, sample_settings(), at_18_10_28());
  ASSERT_TRUE(kept && kept.value()) << (kept ? "" : kept.error());
  EXPECT_EQ(kept.value()->path, fs::canonical(tmp.path() / "real") / "harnwick.json.unreadable-20261214T181028Z");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(kept.value()->path)));
  EXPECT_EQ(names_in(tmp.path() / "config"), std::vector<std::string>{"settings.json"});

  fs::remove(link);
  fs::create_directory(link);
  auto folder = keep_unusable_settings_file(link, sample_settings(), at_18_10_28());
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder.value(), std::nullopt);
}

// A folder of nobody's holding a settings.json of root's, as one run with sudo leaves it: acting as
// nobody, the program may replace that file but not give it a second name (fs.protected_hardlinks).
struct OthersFileInOwnFolder {
  TempDir tmp;
  fs::path folder = tmp.path() / "config";
  fs::path file = folder / "settings.json";

  void put(std::string_view bytes, unsigned mode) {
    fs::remove_all(folder);
    fs::create_directory(folder);
    ::chmod(tmp.path().c_str(), 0755);
    ASSERT_EQ(::chown(folder.c_str(), kNobodyId, kNobodyId), 0);
    write_file(file, bytes);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
  }
};

// Runs `body` in a child process killed as it enters its first, second ... system call, each time
// after `prepare`, and after each stop calls `check` with the place of the stop; ends once body
// runs to its end (which must return 0) or a check has failed fatally. False when this system does
// not let a test trace its own child process.
bool stop_at_each_system_call(const std::function<void()>& prepare, const std::function<int()>& body,
                              const std::function<void(const std::string& at)>& check) {
  for (int n = 1;; ++n) {
    prepare();
    if (::testing::Test::HasFatalFailure()) return true;
    const StoppedChild run = run_stopped_at_system_call(body, n);
    if (!run.traced) return false;
    if (!run.killed) {
      EXPECT_EQ(run.exit_status, 0) << "run to its end";
      return true;
    }
    check("stopped at system call " + std::to_string(n) + " (number " + std::to_string(run.call_number) + ")");
    if (::testing::Test::HasFatalFailure()) return true;
  }
}

// Where the old file may not be linked it is copied, and settings.json stays in place meanwhile:
// the child that keeps the old file and saves, acting as nobody, is killed as it enters each of its
// system calls in turn. After every stop settings.json is there with the old bytes, or with the
// whole new text once that took its place; the kept name only ever holds the whole old file.
TEST(KeepUnusableSettingsFile, AStopAtAnyStepOfACopyingSaveLeavesTheOldFileInPlace) {
  if (const std::string why = why_others_files_cannot_be_linked(); !why.empty()) GTEST_SKIP() << why;
  OthersFileInOwnFolder dir;
  const std::string bad = "{\"callsign\": \"G4ABC\", \"hotspots\": [{\"name\": \"Lo\xff\"";
  const std::string new_text = settings_json_text(sample_settings());
  const fs::path kept = dir.folder / "settings.json.unreadable-20261214T181028Z";
  const auto keep_and_save = [&] {
    if (!become_nobody()) return 100;
    if (::link(dir.file.c_str(), (dir.folder / "probe").c_str()) == 0 || errno != EPERM) return 101;
    auto k = keep_unusable_settings_file(dir.file, sample_settings(), at_18_10_28());
    if (!k || !k.value() || k.value()->path != kept || k.value()->saved) return 102;
    return sample_settings().save(dir.file) ? 0 : 103;
  };

  bool stopped_with_both = false;  // a stop fell between the whole copy and the new file's arrival
  const auto check = [&](const std::string& at) {
    const std::string now = read_file(dir.file);
    if (now != new_text) {
      ASSERT_EQ(now, bad) << at;
    }
    if (fs::exists(kept)) {
      ASSERT_EQ(read_file(kept), bad) << at;
      if (now == bad) stopped_with_both = true;
    } else {
      ASSERT_NE(now, new_text) << at;
    }
  };
  if (!stop_at_each_system_call([&] { dir.put(bad, 0644); }, keep_and_save, check)) {
    GTEST_SKIP() << "this system does not let a test trace its own child process";
  }
  if (HasFatalFailure()) return;
  EXPECT_TRUE(stopped_with_both);
  EXPECT_EQ(read_file(dir.file), new_text);
  EXPECT_EQ(read_file(kept), bad);
  EXPECT_EQ(mode_of(kept), 0644u);
  EXPECT_EQ(names_in(dir.folder), (std::vector<std::string>{"settings.json", kept.filename().string()}));
}

// The user id that owns `p`; -1 when it cannot be examined.
long owner_of(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_uid) : -1;
}

// The names in `dir` that a save's temporary file for settings.json has.
std::vector<std::string> temp_names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const std::string& name : names_in(dir)) {
    if (name.starts_with(".settings.json.tmp-")) names.push_back(name);
  }
  return names;
}

// The case met most: an old file that can be neither linked nor read (root's, readable by root
// only, as a run with sudo leaves it) in the user's own folder. It is swapped for the new settings
// in one step and then moved to the first free kept name (here "-2": the first is taken), owner
// and mode as they were; the new settings.json is the user's own.
TEST(KeepUnusableSettingsFile, AFileThatCanBeNeitherLinkedNorCopiedIsSwappedForTheNewSettings) {
  if (const std::string why = why_others_files_cannot_be_linked(); !why.empty()) GTEST_SKIP() << why;
  OthersFileInOwnFolder dir;
  dir.put("{not json", 0600);
  const fs::path taken = dir.folder / "settings.json.unreadable-20261214T181028Z";
  const fs::path kept = dir.folder / "settings.json.unreadable-20261214T181028Z-2";
  write_file(taken, "taken");
  const int status = run_in_child([&] {
    if (!become_nobody()) return 100;
    auto k = keep_unusable_settings_file(dir.file, sample_settings(), at_18_10_28());
    if (!k) {
      std::fprintf(stderr, "the keep failed: %s\n", k.error().c_str());
      return 101;
    }
    return k.value() && k.value()->path == kept && k.value()->saved ? 0 : 102;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(read_file(dir.file), settings_json_text(sample_settings()));
  EXPECT_EQ(owner_of(dir.file), static_cast<long>(kNobodyId));
  EXPECT_EQ(mode_of(dir.file), 0600u);
  EXPECT_EQ(read_file(kept), "{not json");
  EXPECT_EQ(owner_of(kept), 0);
  EXPECT_EQ(mode_of(kept), 0600u);
  EXPECT_EQ(read_file(taken), "taken");
  EXPECT_EQ(names_in(dir.folder),
            (std::vector<std::string>{"settings.json", taken.filename().string(), kept.filename().string()}));
}

// The same save, killed as it enters each of its system calls in turn. After every stop
// settings.json is there, with the old bytes or the whole new text, and the old bytes are under
// settings.json, the kept name or a temporary name; the clean-up of the next start, run by the
// same user, removes the save's own temporary file but never the old one.
TEST(KeepUnusableSettingsFile, AStopAtAnyStepOfASwappingSaveLeavesSettingsJsonAndTheOldBytes) {
  if (const std::string why = why_others_files_cannot_be_linked(); !why.empty()) GTEST_SKIP() << why;
  OthersFileInOwnFolder dir;
  const std::string bad = "{\"callsign\": \"G4ABC\", \"hotspots\": [{\"name\": \"Lo\xff\"";
  const std::string new_text = settings_json_text(sample_settings());
  const fs::path kept = dir.folder / "settings.json.unreadable-20261214T181028Z";
  const auto keep = [&] {
    if (!become_nobody()) return 100;
    auto k = keep_unusable_settings_file(dir.file, sample_settings(), at_18_10_28());
    return k && k.value() && k.value()->path == kept && k.value()->saved ? 0 : 101;
  };
  const auto old_bytes_survive = [&] {
    if (read_file(dir.file) == bad || read_file(kept) == bad) return true;
    for (const std::string& name : temp_names_in(dir.folder)) {
      if (read_file(dir.folder / name) == bad) return true;
    }
    return false;
  };

  bool stopped_between = false;  // a stop left the old file under the temporary name
  const auto check = [&](const std::string& at) {
    ASSERT_TRUE(fs::is_regular_file(dir.file)) << at;
    const std::string now = read_file(dir.file);
    if (now != new_text) {
      ASSERT_EQ(now, bad) << at;
    }
    if (fs::exists(kept)) {
      ASSERT_EQ(read_file(kept), bad) << at;
    }
    ASSERT_TRUE(old_bytes_survive()) << at;
    if (now == new_text && !fs::exists(kept)) stopped_between = true;

    ASSERT_EQ(run_in_child([&] { return become_nobody() ? remove_temp_files(dir.file) : 100; }), 0) << at;
    EXPECT_TRUE(old_bytes_survive()) << at;
    for (const std::string& name : temp_names_in(dir.folder)) {
      EXPECT_EQ(read_file(dir.folder / name), bad) << at << ": " << name;
      EXPECT_EQ(owner_of(dir.folder / name), 0) << at << ": " << name;
    }
  };
  if (!stop_at_each_system_call([&] { dir.put(bad, 0600); }, keep, check)) {
    GTEST_SKIP() << "this system does not let a test trace its own child process";
  }
  if (HasFatalFailure()) return;
  EXPECT_TRUE(stopped_between);
  EXPECT_EQ(read_file(dir.file), new_text);
  EXPECT_EQ(owner_of(dir.file), static_cast<long>(kNobodyId));
  EXPECT_EQ(read_file(kept), bad);
  EXPECT_EQ(owner_of(kept), 0);
  EXPECT_EQ(mode_of(kept), 0600u);
  EXPECT_EQ(names_in(dir.folder), (std::vector<std::string>{"settings.json", kept.filename().string()}));
}

// Where the file can be neither linked, read nor moved (root's, in a shared folder with the sticky
// bit, as /tmp is), it cannot be kept: the error says so, nothing is written, and it stays
// settings.json, with nothing beside it.
TEST(KeepUnusableSettingsFile, AFileThatCanBeNeitherLinkedCopiedNorMovedStaysWhereItIs) {
  if (const std::string why = why_others_files_cannot_be_linked(); !why.empty()) GTEST_SKIP() << why;
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  const fs::path folder = tmp.path() / "shared";
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  const fs::path file = folder / "settings.json";
  write_file(file, "{not json");
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  const int status = run_in_child([&] {
    if (!become_nobody()) return 100;
    auto k = keep_unusable_settings_file(file, sample_settings(), at_18_10_28());
    if (k) return 101;
    if (k.error() == "the old file could not be kept: " + os_error_text(EPERM)) return 0;
    std::fprintf(stderr, "the keep failed otherwise: %s\n", k.error().c_str());
    return 102;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(file), "{not json");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"settings.json"});
}

TEST(SettingsClone, IsAnEqualIndependentCopy) {
  Settings s = sample_settings();
  Settings c = s.clone();
  EXPECT_EQ(c, s);
  c.hotspots[0].name = "changed";
  c.qrz->password = "other";
  EXPECT_EQ(s.hotspots[0].name, "Hotspot");
  EXPECT_EQ(s.qrz->password, "secret \"pass\"");
}

// ---------------------------------------------------------------------------------------------
// Key paths

TEST(DefaultKeyPath, ProfileThenHomeThenCurrentFolder) {
  {
    ScopedEnv profile("USERPROFILE", "/profile");
    ScopedEnv home("HOME", "/home/op");
    EXPECT_EQ(default_key_path(), fs::path("/profile/.ssh/zav_harnwick"));
  }
  {
    ScopedEnv profile("USERPROFILE", "");
    ScopedEnv home("HOME", "/home/op");
    EXPECT_EQ(default_key_path(), fs::path(".ssh/zav_harnwick"));
  }
  {
    ScopedEnv profile("USERPROFILE", nullptr);
    ScopedEnv home("HOME", "/home/op");
    EXPECT_EQ(default_key_path(), fs::path("/home/op/.ssh/zav_harnwick"));
  }
  {
    ScopedEnv profile("USERPROFILE", nullptr);
    ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(default_key_path(), fs::path("./.ssh/zav_harnwick"));
  }
  EXPECT_EQ(default_hotspot_user(), "pi-star");
}

TEST(EffectiveKeyPath, TrimmedStoredPathElseTheDefault) {
  ScopedEnv profile("USERPROFILE", nullptr);
  ScopedEnv home("HOME", "/home/op");
  const fs::path def("/home/op/.ssh/zav_harnwick");
  EXPECT_EQ(effective_key_path(std::nullopt), def);
  EXPECT_EQ(effective_key_path(std::string("")), def);
  EXPECT_EQ(effective_key_path(std::string("   ")), def);
  EXPECT_EQ(effective_key_path(std::string("\t\xE3\x80\x80")), def);
  EXPECT_EQ(effective_key_path(std::string("  /keys/my key \t")), fs::path("/keys/my key"));
  Settings s = sample_settings();
  EXPECT_EQ(effective_key_path(s), fs::path("/keys/id"));
  EXPECT_EQ(s.key_path, "  /keys/id  ");  // never stored back
}

}  // namespace
}  // namespace harnwick
