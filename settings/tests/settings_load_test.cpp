#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/records.h"
#include "settings/settings_file.h"
#include "settings/settings_reader.h"
#include "settings/settings_writer.h"
#include "test_files.h"

namespace harnwick {
namespace {

namespace fs = std::filesystem;

const std::string kJsonNoticeEnd = "). Using the defaults; the file was not changed.";

TEST(SettingsLoad, FirstStartMakesTheFolderAndTheFileWithoutNotice) {
  TempDir tmp;
  const fs::path file = tmp.path() / "config" / "com.zav.harnwick" / "settings.json";
  const SettingsLoad loaded = Settings::load(file);
  EXPECT_EQ(loaded.notice, std::nullopt);
  EXPECT_EQ(loaded.unusable, std::nullopt);
  EXPECT_EQ(loaded.settings, Settings{});
  EXPECT_EQ(read_file(file), settings_json_text(Settings{}));
  EXPECT_EQ(read_file(file).back(), '}');
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);
  // The next start reads what the first one wrote.
  const SettingsLoad again = Settings::load(file);
  EXPECT_EQ(again.notice, std::nullopt);
  EXPECT_EQ(again.settings, Settings{});
}

TEST(SettingsLoad, FirstStartWhereTheFolderCannotBeMade) {
  TempDir tmp;
  // A dangling link where the folder should be: the file is missing, and no folder can be made.
  fs::create_symlink(tmp.path() / "gone" / "deeper", tmp.path() / "cfg");
  const fs::path file = tmp.path() / "cfg" / "settings.json";
  const SettingsLoad loaded = Settings::load(file);
  ASSERT_TRUE(loaded.notice);
  EXPECT_EQ(*loaded.notice, "Could not create settings.json: " + os_error_text(EEXIST));
  EXPECT_EQ(loaded.settings, Settings{});
  EXPECT_FALSE(fs::exists(tmp.path() / "gone"));
  EXPECT_FALSE(fs::exists(file));
}

TEST(SettingsLoad, UnreadableFilesGiveTheReadNoticeAndStayUntouched) {
  TempDir tmp;
  {
    const fs::path file = tmp.path() / "dir" / "settings.json";
    fs::create_directories(file);
    const SettingsLoad loaded = Settings::load(file);
    EXPECT_EQ(loaded.notice, "Could not read settings.json: Is a directory (os error 21)");
    EXPECT_EQ(loaded.unusable, std::nullopt);  // no file to keep; every save fails anyway
    EXPECT_EQ(loaded.settings, Settings{});
    EXPECT_TRUE(fs::is_directory(file));
  }
  {
    write_file(tmp.path() / "plain", "x");
    const SettingsLoad loaded = Settings::load(tmp.path() / "plain" / "settings.json");
    EXPECT_EQ(loaded.notice, "Could not read settings.json: Not a directory (os error 20)");
    EXPECT_EQ(loaded.unusable, std::nullopt);
    EXPECT_EQ(read_file(tmp.path() / "plain"), "x");
  }
  {
    const fs::path file = tmp.path() / "latin1.json";
    const std::string bytes = "{\"callsign\": \"Jos\xE9\"}";
    write_file(file, bytes);
    const SettingsLoad loaded = Settings::load(file);
    EXPECT_EQ(loaded.notice, "Could not read settings.json: stream did not contain valid UTF-8");
    EXPECT_EQ(loaded.unusable, loaded.notice);  // the first save keeps it
    EXPECT_EQ(loaded.settings, Settings{});
    EXPECT_EQ(read_file(file), bytes);
  }
}

// Only a regular file is ever opened for reading: a named pipe would block the start for ever
// and a device such as /dev/zero would never end. Each gives the read notice at once, naming what
// is there, and stays as it was.
TEST(SettingsLoad, WhatIsNotARegularFileIsNeitherOpenedNorChanged) {
  TempDir tmp;
  const fs::path pipe = tmp.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(pipe, tmp.path() / "pipe-link");
  fs::create_symlink("/dev/zero", tmp.path() / "zero-link");
  fs::create_symlink("loop", tmp.path() / "loop");
  const std::string pipe_notice = "Could not read settings.json: it is a named pipe, not a regular file";
  const std::pair<fs::path, std::string> cases[] = {
      {pipe, pipe_notice},
      {tmp.path() / "pipe-link", pipe_notice},
      {tmp.path() / "zero-link", "Could not read settings.json: it is a device, not a regular file"},
      {tmp.path() / "loop", "Could not read settings.json: " + os_error_text(ELOOP)},
  };
  for (const auto& [path, notice] : cases) {
    const SettingsLoad loaded = Settings::load(path);
    EXPECT_EQ(loaded.notice, notice) << path;
    EXPECT_EQ(loaded.unusable, std::nullopt) << path;
    EXPECT_EQ(loaded.settings, Settings{}) << path;
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
  EXPECT_EQ(fs::read_symlink(tmp.path() / "pipe-link"), pipe);
  EXPECT_EQ(fs::read_symlink(tmp.path() / "zero-link"), fs::path("/dev/zero"));
  EXPECT_EQ(fs::read_symlink(tmp.path() / "loop"), fs::path("loop"));
}

// The largest real settings file is a few kilobytes; a file of up to 4 MiB is read, a longer one
// is refused unread and left as it was.
TEST(SettingsLoad, AFileOverTheSizeLimitIsRefusedUnread) {
  constexpr std::size_t kLimit = std::size_t{4} << 20;
  TempDir tmp;
  const fs::path file = tmp.path() / "settings.json";
  std::string text = "{\"callsign\": \"G4ABC\"}";
  text.resize(kLimit, ' ');
  write_file(file, text);
  const SettingsLoad at_limit = Settings::load(file);
  EXPECT_EQ(at_limit.notice, std::nullopt);
  EXPECT_EQ(at_limit.settings.callsign, "G4ABC");

  text.push_back(' ');
  write_file(file, text);
  const SettingsLoad over = Settings::load(file);
  EXPECT_EQ(over.notice, "Could not read settings.json: it is too large (4194305 bytes; at most 4 MiB are read)");
  EXPECT_EQ(over.unusable, over.notice);
  EXPECT_EQ(over.settings, Settings{});
  EXPECT_EQ(read_file(file), text);
}

TEST(SettingsLoad, ParseFaultsKeepTheFileByteForByte) {
  struct Case {
    std::string text;
    std::string error_start;  // the reader's description
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \r\n\t ", "EOF while parsing a value"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{} {}", "trailing characters"},
      {"{}x", "trailing characters"},
      {"{\"keyPath\": null, \"keyPath\": \"/k\"}", "duplicate field `keyPath`"},
      {"{\"demo\": true, \"demo\": false}", "duplicate field `demo`"},
      {"{\"radios\": [{\"name\": \"R\", \"source\": {\"kind\": \"UDP\", \"port\": 2237}}]}",
       "unknown variant `UDP`, expected `omnirig` or `udp`"},
      {"{\"hotspots\": [{\"id\": \"a\", \"name\": \"A\", \"host\": \"h\", \"port\": 65536}]}",
       "invalid value: integer `65536`, expected u16"},
  };
  TempDir tmp;
  const fs::path file = tmp.path() / "settings.json";
  for (const auto& c : cases) {
    write_file(file, c.text);
    const SettingsLoad loaded = Settings::load(file);
    ASSERT_TRUE(loaded.notice) << c.text;
    const std::string prefix = "settings.json could not be read (" + c.error_start;
    EXPECT_EQ(loaded.notice->substr(0, prefix.size()), prefix) << *loaded.notice;
    EXPECT_NE(loaded.notice->find(" at line "), std::string::npos) << *loaded.notice;
    EXPECT_TRUE(loaded.notice->ends_with(kJsonNoticeEnd)) << *loaded.notice;
    ASSERT_TRUE(loaded.unusable);
    EXPECT_EQ(*loaded.unusable + ". Using the defaults; the file was not changed.", *loaded.notice);
    EXPECT_EQ(loaded.settings, Settings{});
    EXPECT_EQ(read_file(file), c.text);
  }
}

TEST(SettingsLoad, ValuesThatASaveWouldRefuseAreUsedAsStored) {
  TempDir tmp;
  const fs::path file = tmp.path() / "settings.json";
  write_file(file,
              "{\"radios\": [{\"name\": \"R\", \"source\": {\"kind\": \"omnirig\", \"rig\": 3}}],"
              " \"hotspots\": [[\"\", \"\", \"-bad\", \"\", 0]], \"extra\": {\"deep\": [1, 2]}}");
  const SettingsLoad loaded = Settings::load(file);
  EXPECT_EQ(loaded.notice, std::nullopt);
  ASSERT_EQ(loaded.settings.radios.size(), 1u);
  EXPECT_EQ(loaded.settings.radios[0].source, RadioSourceConfig::omnirig(3));
  ASSERT_EQ(loaded.settings.hotspots.size(), 1u);
  EXPECT_EQ(loaded.settings.hotspots[0].host, "-bad");
  EXPECT_EQ(loaded.settings.hotspots[0].port, std::optional<std::uint16_t>(0));
}

// A Settings written by the writer reads back to an equal record, for every combination of
// present and absent optional values, with texts that need escapes.
TEST(SettingsRoundTrip, EveryCombinationOfOptionalValuesReadsBackEqual) {
  const std::string tricky = std::string("a\"b\\c/d\te\nf\x01g\x1f\x7f h\xC3\xA9\xE2\x80\xA8\xF0\x9F\x93\xBB") +
                             std::string(1, '\0') + "end";
  TempDir tmp;
  const fs::path file = tmp.path() / "settings.json";
  for (unsigned mask = 0; mask < (1u << 8); ++mask) {
    Settings s;
    if (mask & 1) s.key_path = tricky;
    s.demo = (mask & 2) != 0;
    if (mask & 4) s.qrz = QrzCreds{"G4ABC", tricky};
    if (mask & 8) s.udp = UdpConfig{"239.255.0.1", 65535};
    if (mask & 16) s.meshcore = MeshConfig{tricky, 0, false};
    if (mask & 32) s.ftm400 = FtmConfig{"COM3", 4294967295u};
    if (mask & 64) s.callsign = "";
    if (mask & 128) {
      s.hotspots.push_back({tricky, "A", "h", "", std::nullopt, false});
      s.hotspots.push_back({"", tricky, "10.0.0.1", "pi-star", 0, true});
      s.hotspots.push_back({"c", "C", "::1", "u", 65535, true});
      s.radios.push_back({"", tricky, RadioSourceConfig::omnirig(255), false});
      s.radios.push_back({"r", "R", RadioSourceConfig::udp(0), true});
    }
    const std::string text = settings_json_text(s);
    auto read = read_settings_json(text);
    ASSERT_TRUE(read) << read.error() << "\n" << text;
    EXPECT_EQ(read.value(), s) << text;
    // And through the file.
    auto saved = s.save(file);
    ASSERT_TRUE(saved) << saved.error();
    const SettingsLoad loaded = Settings::load(file);
    EXPECT_EQ(loaded.notice, std::nullopt);
    EXPECT_EQ(loaded.settings, s);
  }
}

}  // namespace
}  // namespace harnwick
