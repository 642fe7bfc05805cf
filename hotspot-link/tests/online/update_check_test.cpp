/*
 * Tests the update check: splitting version strings into numbers, comparing them, and reading an
 * update file either as plain version text or as JSON. It also tests filtering offered links to
 * HTTPS on the vendor's domain and writing the result as JSON. A FixedAnswer fetcher stands in for
 * HTTP and records the address it was asked for. check() runs against the real update file address
 * with 0.0.24 as the current version.
 */
#include "hotspot-link/online/update_check.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "hotspot-link/online/allowed_url.h"
#include "settings/manifest.h"

namespace harnwick {
namespace {

// Answers every request with one scripted result and remembers the address asked.
class FixedAnswer : public HttpGet {
 public:
  explicit FixedAnswer(Result<std::string> answer) : answer_(std::move(answer)) {}
  Result<std::string> get(std::string_view url) const override {
    asked_ = std::string(url);
    return answer_;
  }
  // Mutable so the const get() can record the last address asked.
  mutable std::string asked_;

 private:
  Result<std::string> answer_;
};

// Defaults the current version so most cases need only supply the body.
Result<UpdateInfo> check(Result<std::string> body, std::string_view current = "0.0.24") {
  FixedAnswer fetcher(std::move(body));
  return check_for_update(fetcher, update_file_address(), current);
}

// Surrounding space and leading v/V letters are dropped, and pieces are split at '.', '-' and '+'.
// A piece that is empty, non-numeric or beyond uint64 reads as 0. So "1..2" and "1.+2" each give
// three numbers, "" gives a single zero, and 2^64 becomes 0.
TEST(VersionNumbers, SplitsAndReadsEveryPiece) {
  using V = std::vector<std::uint64_t>;
  EXPECT_EQ(version_numbers("1.2.3-beta"), (V{1, 2, 3, 0}));
  EXPECT_EQ(version_numbers("V2.10"), (V{2, 10}));
  EXPECT_EQ(version_numbers(" vV1+2 "), (V{1, 2}));
  EXPECT_EQ(version_numbers(""), (V{0}));
  EXPECT_EQ(version_numbers("1..2"), (V{1, 0, 2}));
  EXPECT_EQ(version_numbers("18446744073709551615.18446744073709551616"), (V{18446744073709551615u, 0}));
  EXPECT_EQ(version_numbers("1.+2"), (V{1, 0, 2}));
}

// Missing trailing numbers count as zero, so 1.0 equals 1.0.0. "1.0.1-rc1" reads as 1,0,1,0, which
// equals 1.0.1 and so is not newer.
TEST(IsNewerVersion, ComparesNumberByNumber) {
  struct Case {
    const char* candidate;
    const char* reference;
    bool newer;
  };
  const Case cases[] = {
      {"0.0.25", "0.0.24", true},  {"0.1", "0.0.24", true},     {"1.0", "1.0.0", false},
      {"1.0.1-rc1", "1.0.1", false}, {"0.0.24", "0.0.24", false}, {"0.0.23", "0.0.24", false},
      {"v0.0.100", "0.0.99", true}, {"1.0.0.1", "1", true},      {"", "0", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_newer_version(c.candidate, c.reference), c.newer) << c.candidate << " vs " << c.reference;
  }
}

// Plain text is trimmed before it is read. A lowercase leading v is accepted (v0.0.24 reads as not
// newer), while an uppercase V is rejected in Failures. A plain-text file gives no link and no
// notes.
TEST(CheckForUpdate, PlainVersionText) {
  FixedAnswer fetcher(std::string(" 0.0.25\r\n"));
  Result<UpdateInfo> r = check_for_update(fetcher, update_file_address(), "0.0.24");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(fetcher.asked_, "https://zav.example.org/wp-json/zav/v1/updates/harnwick");
  EXPECT_EQ(r.value(), (UpdateInfo{"0.0.24", "0.0.25", true, std::nullopt, std::nullopt}));
  EXPECT_EQ(check(std::string("v0.0.24")).value().available, false);
}

// In JSON, latest or version gives the number, trimmed. When both downloadUrl and url pass
// is_allowed_url, downloadUrl is chosen. A link that fails the check is not offered, and blank
// notes become nullopt.
TEST(CheckForUpdate, JsonUpdateFile) {
  Result<UpdateInfo> r = check(std::string(
      R"({"latest":" 0.1.0 ","page":"https://other.example/x","downloadUrl":"https://dl.zav.example.org/h.zip",)"
      R"("url":"https://zav.example.org/u","changelog":"  Faster.\n"})"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value(), (UpdateInfo{"0.0.24", "0.1.0", true, "https://dl.zav.example.org/h.zip", "Faster."}));

  r = check(std::string(R"({"version":"0.0.24","notes":"   ","url":"https://zav.example.org/u "})"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r.value().available);
  EXPECT_EQ(r.value().notes, std::nullopt);
  EXPECT_EQ(r.value().url, "https://zav.example.org/u ");  // offered unchanged

  r = check(std::string(R"({"version":"1.0","page":"http://zav.example.org/","download":"HTTPS://zav.example.org/",)"
                        R"("url":"https://user@zav.example.org/"})"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().url, std::nullopt);
}

// Transport errors pass through unchanged. A body is not readable when it is empty, only
// whitespace, an uppercase-V version, 32 bytes or longer, or neither version text nor a JSON
// object. A JSON object with no non-blank string version has no version number. A 31-byte body
// still passes.
TEST(CheckForUpdate, Failures) {
  struct Case {
    Result<std::string> body;
    std::string error;
  };
  const Case cases[] = {
      {Error{"Could not reach the website: timed out"}, "Could not reach the website: timed out"},
      {Error{"The website answered HTTP 404"}, "The website answered HTTP 404"},
      {std::string(""), "The update file is not readable"},
      {std::string(" \n "), "The update file is not readable"},
      {std::string("V0.0.25"), "The update file is not readable"},
      {"0." + std::string(30, '9'), "The update file is not readable"},  // 32 bytes
      {std::string("<html>0.0.25</html>"), "The update file is not readable"},
      {std::string("[\"0.0.25\"]"), "The update file is not readable"},
      {std::string("{}"), "The update file has no version number"},
      {std::string(R"({"version":"  "})"), "The update file has no version number"},
      {std::string(R"({"version":null,"notes":"x"})"), "The update file has no version number"},
  };
  for (const auto& c : cases) {
    Result<UpdateInfo> r = check(c.body);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_TRUE(check("0." + std::string(29, '9')));  // 31 bytes

  // A JSON body that is no valid update file: the reader's own text after the prefix.
  for (std::string body : {"{\"version\":\"1\",}", "{\"version\":24}", "{\"latest\":\"1\",\"build\":\"2\"}",
                           " {\"version\":\"1\"} x"}) {
    Result<UpdateInfo> r = check(body);
    ASSERT_FALSE(r) << body;
    const std::string reader = parse_manifest(std::string(trim(body))).error();
    EXPECT_EQ(r.error(), "The update file is not readable: " + reader);
    EXPECT_NE(reader.find(" at line 1 column "), std::string::npos) << reader;
  }
}

TEST(IsAllowedUrl, OnlyHttpsLinksToTheVendorsDomain) {
  struct Case {
    const char* link;
    bool allowed;
  };
  const Case cases[] = {
      {"https://zav.example.org", true},
      {"https://zav.example.org/", true},
      {"https://zav.example.org/download?v=1#top", true},
      {"https://ZAV.Example.ORG/x", true},
      {"https://www.zav.example.org/x", true},
      {"https://a.b.zav.example.org", true},
      {"https://zav.example.org?q", true},
      {"https://zav.example.org#f", true},
      {"https://zav.example.org/caf\u00e9", true},  // the path is not examined
      {"http://zav.example.org/", false},
      {"HTTPS://zav.example.org/", false},
      {"Https://zav.example.org/", false},
      {" https://zav.example.org/", false},
      {"https://zav.example.org:443/", false},
      {"https://user@zav.example.org/", false},
      {"https://zav.example.org@evil.example/", false},
      {"https://evil.example/zav.example.org", false},
      {"https://evilzav.example.org/", false},        // only ends with the letters
      {"https://zav.example.org.evil.example/", false},
      {"https://.zav.example.org/", true},            // an empty label before the dot passes the rule
      {"https://", false},
      {"https:///zav.example.org", false},           // empty host
      {"https://evil.example\\.zav.example.org", false},
      {"https://evil.example\\.zav.example.org/", false},
      {"https://zav.example.org\\", false},           // backslash as the host's last character
      {"https://zav.example.org/a\\b", false},
      {"", false},
      {"zav.example.org", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_allowed_url(c.link), c.allowed) << c.link;
  }
}

// Keys always come in the order current, latest, available, url, notes, and an absent url or notes
// is written as null.
TEST(UpdateInfoJson, KeysInOrderWithNulls) {
  EXPECT_EQ(update_info_json(UpdateInfo{"0.0.24", "0.0.25", true, std::nullopt, std::nullopt}),
            R"({"current":"0.0.24","latest":"0.0.25","available":true,"url":null,"notes":null})");
  EXPECT_EQ(update_info_json(UpdateInfo{"a", "b", false, "https://u", "n"}),
            R"({"current":"a","latest":"b","available":false,"url":"https://u","notes":"n"})");
}

}  // namespace
}  // namespace harnwick
