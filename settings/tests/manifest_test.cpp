/*
 * Tests `parse_manifest` on the update file's JSON text. An object's keys may use alternative
 * names: "latest" and "build" fill `version`, "changelog" fills `notes`, and "downloadUrl" and
 * "download_url" fill `download`. A five-element array is read in field order. Each fault text
 * ends with the line and column where reading stopped.
 */
#include "settings/manifest.h"

#include <gtest/gtest.h>

namespace harnwick {
namespace {

// On a fault this records a failure and returns an empty `Manifest`, so the following comparisons
// still run.
Manifest read_ok(std::string_view text) {
  Result<Manifest> r = parse_manifest(text);
  EXPECT_TRUE(r.ok()) << text << " -> " << (r.ok() ? "" : r.error());
  return r.ok() ? r.value() : Manifest{};
}

std::string outcome(std::string_view text) {
  Result<Manifest> r = parse_manifest(text);
  return r.ok() ? std::string("OK") : r.error();
}

TEST(Manifest, FieldsAndOtherNames) {
  EXPECT_EQ(read_ok("{}"), Manifest{});
  EXPECT_EQ(read_ok(R"({"latest": "0.0.24"})").version, "0.0.24");
  Manifest m = read_ok(R"({"build": "0.0.24", "changelog": ""})");
  EXPECT_EQ(m.version, "0.0.24");
  EXPECT_EQ(m.notes, std::string());
  m = read_ok(R"({"version":"1.2","page":"https://p","downloadUrl":"https://d","url":"https://u","notes":"n"})");
  // The field order is version, page, download, url, notes, matching the array form at the end of
  // this test.
  EXPECT_EQ(m, (Manifest{"1.2", "https://p", "https://d", "https://u", "n"}));
  EXPECT_EQ(read_ok(R"({"download_url":"x"})").download, "x");
  // A null value leaves the field absent.
  EXPECT_EQ(read_ok(R"({"version": null})").version, std::nullopt);
  // Unrecognised keys, a known key in another case included, are skipped.
  m = read_ok(R"({"released": "2026-01-01", "Version": "9", "version": "1", "extra": {"a": [1, 2]}})");
  EXPECT_EQ(m, (Manifest{"1", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  // Trailing whitespace after the value, including CR and LF, is accepted.
  EXPECT_EQ(read_ok("{\"version\":\"1\"}  \r\n\t\n"), (Manifest{"1", {}, {}, {}, {}}));
  EXPECT_EQ(read_ok("[null, null, null, null, null]"), Manifest{});
  EXPECT_EQ(read_ok(R"(["1", "p", "d", "u", "n"])"), (Manifest{"1", "p", "d", "u", "n"}));
}

TEST(Manifest, Faults) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"version": "0.0.24", "latest": "0.0.24"})", "duplicate field `version` at line 1 column 30"},
      {R"({"latest": "1", "build": "2"})", "duplicate field `version` at line 1 column 23"},
      {R"({"downloadUrl": "a", "download_url": "b"})", "duplicate field `download` at line 1 column 35"},
      {R"({"notes": null, "changelog": "x"})", "duplicate field `notes` at line 1 column 27"},
      {R"({"version": 24})", "invalid type: integer `24`, expected a string at line 1 column 14"},
      {"{\"version\": \"1\"} x", "trailing characters at line 1 column 18"},
      {"{\"version\": \"1\"}\n{}", "trailing characters at line 2 column 1"},
      {"[]", "invalid length 0, expected struct Manifest with 5 elements at line 1 column 2"},
      {R"(["1", null])", "invalid length 2, expected struct Manifest with 5 elements at line 1 column 11"},
      {"[null, null, null, null, null, null]", "trailing characters at line 1 column 32"},
      {"null", "invalid type: null, expected struct Manifest at line 1 column 4"},
      {"\"0.0.25\"", "invalid type: string \"0.0.25\", expected struct Manifest at line 1 column 8"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"<html>", "expected value at line 1 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace harnwick
