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
#include "settings/save_leftovers.h"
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

// Starts again as the program does, the clean-up of cut saves and then the load, in a child process
// (acting as nobody when `as_nobody`). Gives their notices as one text ("" for none).
std::string restart(const fs::path& file, bool as_nobody) {
  int fds[2];
  if (::pipe(fds) != 0) return "(no pipe)";
  const int status = run_in_child([&] {
    ::close(fds[0]);
    if (as_nobody && !become_nobody()) return 100;
    std::string notice = clean_up_cut_saves(file, at_18_10_28()).value_or("");
    const SettingsLoad loaded = Settings::load(file);
    if (loaded.notice) notice += (notice.empty() ? "" : " ") + *loaded.notice;
    return ::write(fds[1], notice.data(), notice.size()) == static_cast<ssize_t>(notice.size()) ? 0 : 101;
  });
  ::close(fds[1]);
  std::string notice;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) notice.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  return status == 0 ? notice : "(the restart failed: " + std::to_string(status) + ")";
}

// After a save that was stopped and a restart: the file a save to `file` replaces holds the old or
// the new text, no temporary or swap file of a save is left beside it, the old bytes survive (in
// that file, under a name in `kept_by_save` or under a name that the notice gives) when the save
// keeps them, and every file the clean-up kept is named in the notice.
void expect_settings_survive(const fs::path& file, const std::string& old_text, const std::string& new_text,
                             const std::optional<std::vector<fs::path>>& kept_by_save, const std::string& notice,
                             const std::string& at) {
  const WriteTarget target = write_target(file);
  ASSERT_EQ(target.kind, FileKind::regular) << at << "; notice: " << notice;
  const std::string now = read_file(target.path);
  if (now != new_text) {
    ASSERT_EQ(now, old_text) << at << "; notice: " << notice;
  }
  const fs::path folder = target.path.parent_path();
  const std::string name = target.path.filename().string();
  bool old_survives = now == old_text;
  for (const fs::path& kept : kept_by_save.value_or(std::vector<fs::path>{})) {
    if (fs::exists(kept) && read_file(kept) == old_text) old_survives = true;
  }
  for (const std::string& other : names_in(folder)) {
    const fs::path p = folder / other;
    EXPECT_FALSE(other.starts_with("." + name + ".tmp-") || other.starts_with("." + name + ".swap-"))
        << at << ": " << other << " is left";
    const bool named = notice.find(p.string()) != std::string::npos;
    if (other.starts_with(name + ".kept-")) {
      EXPECT_TRUE(named) << at << ": " << other << " is not named in: " << notice;
    }
    if (named && read_file(p) == old_text) old_survives = true;
  }
  if (kept_by_save) {
    EXPECT_TRUE(old_survives) << at << "; notice: " << notice;
  }
}

// A save through a link, killed as it enters each of its system calls in turn, then a restart: the
// linked file holds the old or the whole new text and no temporary file stays beside it (it may
// hold the QRZ password). Where the link leads to nothing yet, a whole new file waiting there is
// moved in, and the notice says so.
TEST(SettingsSave, AStopAtAnyStepOfASaveThroughALinkLeavesNoTemporaryFileAfterARestart) {
  TempDir tmp;
  const fs::path real = tmp.path() / "real" / "harnwick.json";
  const fs::path link = tmp.path() / "config" / "settings.json";
  const std::string old_text = "{\"callsign\": \"G4ABC\"}";
  const std::string new_text = settings_json_text(sample_settings());
  for (const bool target_exists : {true, false}) {
    const auto prepare = [&] {
      fs::remove_all(tmp.path() / "real");
      fs::remove_all(tmp.path() / "config");
      fs::create_directory(tmp.path() / "real");
      fs::create_directory(tmp.path() / "config");
      fs::create_symlink("../real/harnwick.json", link);
      if (target_exists) write_file(real, old_text);
    };
    const auto save = [&] { return sample_settings().save(link) ? 0 : 100; };
    bool moved_in = false;
    const auto check = [&](const std::string& at) {
      const std::string notice = restart(link, false);
      const std::string then = at + ", then a restart" + (target_exists ? "" : " (the link led to nothing)");
      EXPECT_EQ(names_in(tmp.path() / "config"), std::vector<std::string>{"settings.json"}) << then;
      EXPECT_EQ(names_in(tmp.path() / "real"), std::vector<std::string>{"harnwick.json"}) << then;
      if (target_exists) {
        expect_settings_survive(link, old_text, new_text, std::nullopt, notice, then);
        EXPECT_EQ(notice, "") << then;
      } else if (notice.empty()) {
        // Nothing whole was waiting (the defaults were saved), or the save had ended its move.
        if (read_file(real) != new_text) {
          EXPECT_EQ(read_file(real), kFirstStartText) << then;
        }
      } else {
        moved_in = true;
        EXPECT_EQ(read_file(real), new_text) << then;
        EXPECT_EQ(notice, "settings.json was missing after a save that was cut short; the whole new file that "
                          "save had written was put in its place.")
            << then;
      }
    };
    if (!stop_at_each_system_call(prepare, save, check)) {
      GTEST_SKIP() << "this system does not let a test trace its own child process";
    }
    if (HasFatalFailure()) return;
    EXPECT_EQ(moved_in, !target_exists);
    EXPECT_EQ(read_file(real), new_text);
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
    expect_settings_survive(dir.file, bad, new_text, std::vector<fs::path>{kept}, restart(dir.file, true),
                            at + ", then a restart");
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
// settings.json, the kept name or the swap name. A restart then, by the same user or with sudo
// (root, to whom every file is the running user's), removes the save's own new file but keeps the
// old one under a name of its own that the notice gives.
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
    for (const std::string& name : names_in(dir.folder)) {
      if (read_file(dir.folder / name) == bad) return true;
    }
    return false;
  };

  for (const bool restart_as_root : {false, true}) {
    bool stopped_between = false;  // a stop left the old file under the swap name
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

      const std::string notice = restart(dir.file, !restart_as_root);
      const std::string then = at + ", then a restart" + (restart_as_root ? " as root" : "");
      expect_settings_survive(dir.file, bad, new_text, std::vector<fs::path>{kept}, notice, then);
      for (const std::string& name : names_in(dir.folder)) {
        if (name.find(".kept-") == std::string::npos) continue;
        EXPECT_EQ(read_file(dir.folder / name), bad) << then << ": " << name;  // only ever the old file
        EXPECT_EQ(owner_of(dir.folder / name), 0) << then << ": " << name;
        EXPECT_EQ(notice, "A save of settings.json that was cut short left a file that may be the only copy of the "
                          "old settings; it was kept as " + (dir.folder / name).string() + ".")
            << then;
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
}

// On a file system that cannot swap two names the old file moves to its kept name first, and
// settings.json is missing until the whole new file is moved in. A stop in between, then a restart:
// the new file is moved in (and the notice says so), never removed for the defaults.
TEST(KeepUnusableSettingsFile, WhereNamesCannotBeSwappedAStopAtAnyStepLeavesTheSettingsAfterARestart) {
  if (const std::string why = why_others_files_cannot_be_linked(); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = why_name_swaps_cannot_be_refused(); !why.empty()) GTEST_SKIP() << why;
  OthersFileInOwnFolder dir;
  const std::string bad = "{\"callsign\": \"G4ABC\", \"hotspots\": [{\"name\": \"Lo\xff\"";
  const std::string new_text = settings_json_text(sample_settings());
  const fs::path kept = dir.folder / "settings.json.unreadable-20261214T181028Z";
  const auto keep = [&] {
    if (!become_nobody() || !refuse_name_swaps()) return 100;
    auto k = keep_unusable_settings_file(dir.file, sample_settings(), at_18_10_28());
    return k && k.value() && k.value()->path == kept && k.value()->saved ? 0 : 101;
  };

  bool stopped_missing = false;  // a stop left no settings.json
  const auto check = [&](const std::string& at) {
    stopped_missing = stopped_missing || !fs::exists(dir.file);
    const bool was_missing = !fs::exists(dir.file);
    const std::string notice = restart(dir.file, true);
    expect_settings_survive(dir.file, bad, new_text, std::vector<fs::path>{kept}, notice, at + ", then a restart");
    if (was_missing) {
      EXPECT_EQ(read_file(dir.file), new_text) << at;
      EXPECT_EQ(notice, "settings.json was missing after a save that was cut short; the whole new file that save "
                        "had written was put in its place.")
          << at;
    }
  };
  if (!stop_at_each_system_call([&] { dir.put(bad, 0600); }, keep, check)) {
    GTEST_SKIP() << "this system does not let a test trace its own child process";
  }
  if (HasFatalFailure()) return;
  EXPECT_TRUE(stopped_missing);
  EXPECT_EQ(read_file(dir.file), new_text);
  EXPECT_EQ(read_file(kept), bad);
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
