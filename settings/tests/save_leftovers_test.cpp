#include "settings/save_leftovers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "first_start_text.h"
#include "settings/settings_file.h"
#include "settings/settings_writer.h"
#include "test_files.h"

namespace harnwick {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

Names names_in(const fs::path& dir) {
  Names names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::chrono::system_clock::time_point at_18_10_28() {
  using namespace std::chrono;
  return sys_days{year{2026} / 12 / 14} + hours{18} + minutes{10} + seconds{28};
}

const std::string kSecret = "{\"qrz\": {\"username\": \"G4ABC\", \"password\": \"hunter2\"}}";

// A file of root's under a temporary name beside a settings.json of nobody's is what an earlier
// version's swap left when stopped before it gave the old file its kept name: the only copy of the
// old settings. It is kept under a name of its own that the notice gives, also when root cleans up
// (a start with sudo), while nobody's own temporary file (it may hold the QRZ password) goes.
TEST(CleanUpCutSaves, AnOldFileSwappedOutByAnEarlierVersionIsKeptWhoeverCleansUp) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user here";
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  const fs::path folder = tmp.path() / "config";
  const fs::path file = folder / "settings.json";
  const fs::path old_file = folder / ".settings.json.tmp-r00t00";
  const fs::path kept = folder / "settings.json.kept-20261214T181028Z";
  const std::string expected_notice = "A save of settings.json that was cut short left a file that may be the only "
                                      "copy of the old settings; it was kept as " + kept.string() + ".";
  const auto put = [&] {
    fs::remove_all(folder);
    fs::create_directory(folder);
    write_file(file, "{\"callsign\": \"M0ABC\"}");
    write_file(folder / ".settings.json.tmp-n0b0dy", kSecret);
    for (const char* name : {"", "/settings.json", "/.settings.json.tmp-n0b0dy"}) {
      ASSERT_EQ(::chown((folder.string() + name).c_str(), kNobodyId, kNobodyId), 0);
    }
    write_file(old_file, "{\"callsign\": \"G4ABC\"}");
    ASSERT_EQ(::chmod(old_file.c_str(), 0600), 0);
  };

  put();
  EXPECT_EQ(clean_up_cut_saves(file, at_18_10_28()), expected_notice);
  EXPECT_EQ(names_in(folder), (Names{"settings.json", kept.filename().string()}));
  EXPECT_EQ(read_file(kept), "{\"callsign\": \"G4ABC\"}");
  EXPECT_EQ(read_file(file), "{\"callsign\": \"M0ABC\"}");

  put();
  const int as_nobody = run_in_child([&] {
    if (!become_nobody()) return 100;
    return clean_up_cut_saves(file, at_18_10_28()) == expected_notice ? 0 : 101;
  });
  EXPECT_EQ(as_nobody, 0);
  EXPECT_EQ(names_in(folder), (Names{"settings.json", kept.filename().string()}));
  EXPECT_EQ(read_file(kept), "{\"callsign\": \"G4ABC\"}");
}

// With settings.json missing, the newest leftover that holds whole settings is the stopped save's
// new file and takes its place; a further whole one is kept, one cut off while it was being written
// goes; the notice says what happened to each. Where every leftover is cut off, they go and the
// load that follows makes the defaults.
TEST(CleanUpCutSaves, AMissingFileGetsTheNewestWholeLeftoverAndTheOthersAreKeptOrRemoved) {
  TempDir tmp;
  const fs::path file = tmp.path() / "settings.json";
  const auto put = [&](const char* name, std::string_view text, int age_s) {
    write_file(tmp.path() / name, text);
    fs::last_write_time(tmp.path() / name, fs::file_time_type::clock::now() - std::chrono::seconds(age_s));
  };
  Settings newer;
  newer.callsign = "M0ABC";
  const std::string cut_off = settings_json_text(newer).substr(0, 40);
  put(".settings.json.tmp-aaaaaa", settings_json_text(Settings{}), 20);
  put(".settings.json.swap-1", settings_json_text(newer), 10);
  put(".settings.json.tmp-cccccc", cut_off, 0);

  const fs::path kept = tmp.path() / "settings.json.kept-20261214T181028Z";
  EXPECT_EQ(clean_up_cut_saves(file, at_18_10_28()),
            "settings.json was missing after a save that was cut short; the whole new file that save had written "
            "was put in its place. A save of settings.json that was cut short left a further whole settings file; "
            "it was kept as " + kept.string() + ".");
  EXPECT_EQ(names_in(tmp.path()), (Names{"settings.json", kept.filename().string()}));
  EXPECT_EQ(read_file(file), settings_json_text(newer));
  EXPECT_EQ(read_file(kept), settings_json_text(Settings{}));

  fs::remove(file);
  fs::remove(kept);
  put(".settings.json.tmp-cccccc", cut_off, 0);
  put(".settings.json.tmp-dddddd", "", 0);
  EXPECT_EQ(clean_up_cut_saves(file, at_18_10_28()), std::nullopt);
  EXPECT_EQ(names_in(tmp.path()), Names{});
}

// Saves through a link write beside the file it leads to, under that file's name; earlier versions
// wrote beside the link. Both folders are cleared of a save's own temporary files, and only of them.
TEST(CleanUpCutSaves, LooksBesideTheLinkedFileAndBesideTheLink) {
  TempDir tmp;
  fs::create_directory(tmp.path() / "real");
  fs::create_directory(tmp.path() / "config");
  const fs::path link = tmp.path() / "config" / "settings.json";
  fs::create_symlink("../real/harnwick.json", link);
  write_file(tmp.path() / "real" / "harnwick.json", "{}");
  for (const char* name : {"real/.harnwick.json.tmp-a1B2c3", "real/.harnwick.json.swap-1",
                           "config/.settings.json.tmp-a1B2c3", "real/.settings.json.tmp-a1B2c3"}) {
    write_file(tmp.path() / name, kSecret);
  }
  // The swap file that still is the save's own new file (its number is its inode number).
  struct stat st {};
  ASSERT_EQ(::stat((tmp.path() / "real" / ".harnwick.json.swap-1").c_str(), &st), 0);
  fs::rename(tmp.path() / "real" / ".harnwick.json.swap-1",
             tmp.path() / "real" / (".harnwick.json.swap-" + std::to_string(st.st_ino)));

  EXPECT_EQ(clean_up_cut_saves(link, at_18_10_28()), std::nullopt);
  EXPECT_EQ(names_in(tmp.path() / "real"), (Names{".settings.json.tmp-a1B2c3", "harnwick.json"}));
  EXPECT_EQ(names_in(tmp.path() / "config"), Names{"settings.json"});
  EXPECT_EQ(read_file(tmp.path() / "real" / "harnwick.json"), "{}");
}

}  // namespace
}  // namespace harnwick
