/*
 * Checks link_is_allowed and open_url. A link must first pass a character rule that rejects
 * spaces, controls, quotes and non-ASCII white space. It then has to match a fixed host byte for
 * byte, or pass the vendor rule the caller supplies. open_url looks up "xdg-open" on the PATH in
 * the opener's extra_env and hands it the link. Here that program is a script that records its
 * argument count and first argument. The dispatcher's open_url command answers "null" on success
 * and the refusal text otherwise.
 */
#include "app/open_url.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/commands.h"
#include "fake_shell.h"
#include "test_files.h"

namespace harnwick {
namespace {

// Stands in for the online family's rule: the vendor's domain "vendor.example" and its
// sub-domains, any ASCII case, no port or user information.
bool vendor_rule(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.substr(0, scheme.size()) != scheme) return false;
  std::string host(url.substr(scheme.size()));
  host = host.substr(0, host.find_first_of("/?#"));
  // Userinfo or a port makes the rule fail outright.
  if (host.find_first_of("@:") != std::string::npos) return false;
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // ".vendor.example" is 15 characters, so a length above 15 needs at least one label before it;
  // "evilvendor.example" fails because it lacks the leading dot.
  return host == "vendor.example" || (host.size() > 15 && host.ends_with(".vendor.example"));
}

TEST(LinkIsAllowed, FixedHostsByteForByteAndTheVendorRule) {
  const std::pair<const char*, bool> cases[] = {
      {"https://www.qrz.com/db/GM4QXZ", true},
      {"https://qrz.com", true},
      {"https://ko-fi.com/harnwick?x=1#top", true},
      {"https://www.ko-fi.com/", true},
      {"https://WWW.QRZ.COM/db/GM4QXZ", false},
      {"https://www.qrz.com:443/db", false},
      {"https://user@www.qrz.com/", false},
      {"https://evilqrz.com/", false},
      {"http://www.qrz.com/", false},
      {"HTTPS://www.qrz.com/", false},
      {"Https://www.qrz.com/", false},
      {"ftp://www.qrz.com/", false},
      {"https://", false},
      {"https:/", false},
      {"", false},
      {"https://www.qrz.com/db/GM4QXZ?name=a b", false},
      {"https://www.qrz.com/\tx", false},
      {"https://www.qrz.com/\"x", false},
      {"https://www.qrz.com/\xc2\xa0", false},      // no-break space
      {"https://www.qrz.com/\xe3\x80\x80", false},  // ideographic space
      {"https://www.qrz.com/\xc2\x85", false},      // a C1 control
      {"https://www.qrz.com/\x7f", false},
      {"https://www.qrz.com/caf\xc3\xa9", true},  // a non-ASCII letter in the path
      {"https://vendor.example/downloads", true},
      {"https://VENDOR.Example/", true},
      {"https://news.vendor.example/", true},
      {"https://evilvendor.example/", false},
      {"https://vendor.example/a b", false},  // the character rule comes first
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(link_is_allowed(url, vendor_rule), allowed) << url;
  // Without a vendor rule, only the fixed hosts can pass.
  EXPECT_FALSE(link_is_allowed("https://vendor.example/", nullptr));  // no vendor rule given
}

struct OpenerFixture {
  TempDir dir{"opener"};
  std::filesystem::path record = dir.path() / "opened";
  LinkOpener opener;
  OpenerFixture() {
    std::filesystem::create_directories(dir.path() / "bin");
    // The script writes to a ".tmp" file and then renames it, so the record appears whole and
    // wait_for_record never reads it half-written.
    write_script(dir.path() / "bin" / "xdg-open",
                 "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + record.string() + ".tmp\"\n/bin/mv \"" + record.string() +
                     ".tmp\" \"" + record.string() + "\"\n");
    opener.vendor_rule = vendor_rule;
    opener.extra_env = {"PATH=" + (dir.path() / "bin").string()};
  }
  // The opener's record once it has written it (hang guard 30 s).
  std::string wait_for_record() {
    // 3000 polls of 10 ms give the 30 s cap.
    for (int i = 0; i < 3000 && !std::filesystem::exists(record); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return read_file(record);
  }
};

TEST(OpenUrl, HandsTheLinkAsOneArgumentToTheOpener) {
  OpenerFixture f;
  // Shell metacharacters in the query must come through unexpanded, as one argument: the record
  // reads "1|" followed by the exact URL.
  const std::string url = "https://www.qrz.com/db/GM4QXZ?a=1&b=$(id)';x";
  ASSERT_TRUE(open_url(url, f.opener));
  EXPECT_EQ(f.wait_for_record(), "1|" + url);
}

TEST(OpenUrl, ARefusedLinkStartsNothing) {
  OpenerFixture f;
  // The space fails the character rule before any process starts. The record then holds the ko-fi
  // link, which shows that the refused link ran nothing.
  auto refused = open_url("https://www.qrz.com/a b", f.opener);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kLinkRefusedText);
  ASSERT_TRUE(open_url("https://ko-fi.com/", f.opener));  // the next allowed one is the first to run
  EXPECT_EQ(f.wait_for_record(), "1|https://ko-fi.com/");
}

TEST(OpenUrl, AMissingOpenerIsReported) {
  OpenerFixture f;
  // The PATH points at a directory that does not exist, so the opener cannot be found and the
  // system's reason text is appended to the message.
  f.opener.extra_env = {"PATH=" + (f.dir.path() / "empty").string()};
  auto r = open_url("https://qrz.com/", f.opener);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Could not open the browser: No such file or directory");
}

TEST(OpenUrl, ThroughTheDispatcherItAnswersNullOrTheRefusal) {
  OpenerFixture f;
  FakeShell shell;
  Dispatcher dispatch = make_dispatcher(CommandContext{shell.services(), f.opener});
  EXPECT_EQ(shell.call(dispatch, "open_url", R"({"url":"http://www.qrz.com/"})").outcome,
            CallOutcome::failure(std::string(kLinkRefusedText)));
  // An extra argument key is ignored; an allowed link answers the JSON text "null".
  EXPECT_EQ(shell.call(dispatch, "open_url", R"({"url":"https://news.vendor.example/x","other":1})").outcome,
            CallOutcome::success("null"));
  EXPECT_EQ(f.wait_for_record(), "1|https://news.vendor.example/x");
}

}  // namespace
}  // namespace harnwick
