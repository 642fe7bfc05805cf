// The first-run helper of scripts/run: a user without settings gets the default settings with
// demo mode on; a settings file that exists is never touched, whatever it holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/process.h"
#include "settings/records.h"
#include "test_files.h"

namespace harnwick {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome run_first_run(const TempDir& home) {
  SpawnOptions o{HARNWICK_FIRST_RUN, {},
                 {"HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + (home.path() / "config").string()}};
  auto p = Process::spawn(o);
  EXPECT_TRUE(p) << p.error();
  Outcome r;
  if (!p) return r;
  read_outputs_to_end(*p.value(), r.out, r.err);
  r.status = p.value()->wait();
  return r;
}

TEST(FirstRun, ANewUserGetsTheDefaultSettingsWithDemoOn) {
  TempDir home("first-run");
  const fs::path settings = settings_path_in(home.path() / "config");
  const Outcome r = run_first_run(home);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("demo mode is on"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"Demo mode\""), std::string::npos) << "says how to turn it off: " << r.out;

  ASSERT_TRUE(fs::exists(settings));
  EXPECT_EQ(mode_of(settings), 0600u);
  EXPECT_EQ(mode_of(settings.parent_path()), 0700u);
  // What the program reads back: the first start's defaults but for demo mode.
  SettingsLoad load = Settings::load(settings);
  EXPECT_FALSE(load.notice) << *load.notice;
  Settings expected;
  expected.demo = true;
  EXPECT_EQ(load.settings, expected);

  // A second run finds the file and leaves it (even after the user turned demo off).
  Settings off;
  ASSERT_TRUE(off.save(settings));
  const std::string before = read_file(settings);
  const Outcome again = run_first_run(home);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(read_file(settings), before);
}

TEST(FirstRun, AnExistingSettingsFileIsNeverChanged) {
  struct Case {
    const char* what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"not JSON", "{ \"demo\": tru"},
      {"not UTF-8", "\xff\xfe{}"},
      {"valid, demo off", "{\n  \"demo\": false,\n  \"hotspots\": []\n}\n"},
  };
  for (const Case& c : cases) {
    TempDir home("first-run");
    const fs::path settings = settings_path_in(home.path() / "config");
    fs::create_directories(settings.parent_path());
    write_file(settings, c.text);
    ::chmod(settings.c_str(), 0640);
    struct stat st0{};
    ASSERT_EQ(::stat(settings.c_str(), &st0), 0);

    const Outcome r = run_first_run(home);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(read_file(settings), c.text) << c.what;
    EXPECT_EQ(mode_of(settings), 0640u) << c.what;
    struct stat st1{};
    ASSERT_EQ(::stat(settings.c_str(), &st1), 0);
    EXPECT_EQ(st1.st_ino, st0.st_ino) << c.what << ": the file was replaced";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(settings.parent_path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"settings.json"}) << c.what;
  }
}

TEST(FirstRun, ALinkNamedSettingsIsLeftAlone) {
  // settings.json as a link to a file kept elsewhere, or to one not made yet.
  for (bool target_exists : {true, false}) {
    TempDir home("first-run");
    const fs::path settings = settings_path_in(home.path() / "config");
    fs::create_directories(settings.parent_path());
    const fs::path target = home.path() / "kept.json";
    if (target_exists) write_file(target, "{}");
    fs::create_symlink(target, settings);

    const Outcome r = run_first_run(home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(settings)));
    EXPECT_EQ(fs::exists(target), target_exists);
    if (target_exists) {
      EXPECT_EQ(read_file(target), "{}");
    }
  }
}

TEST(FirstRun, AFolderThatCannotBeWrittenIsReported) {
  TempDir home("first-run");
  // A file where the configuration folder should be.
  write_file(home.path() / "config", "");
  const Outcome r = run_first_run(home);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("could not write"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace harnwick
