#include "hotspot-link/ftm400/ftm400_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hotspot-link/ftm400/line_splitter.h"
#include "nmea_sentence.h"
#include "zav-hotspot-parser/log_time.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;

const MonoInstant kT0 = MonoInstant{} + 1h;
const std::string kGga = "$GPGGA,101500.00,5123.4500,N,00012.3000,W,1,07,1.1,45.0,M,47.0,M,,*4A";
// 2026-12-14 09:57:55 UTC.
const std::int64_t kUnixMs = LogTime{2026, 12, 14, 9, 57, 55, 0}.to_epoch_ms();

struct Fixture {
  Ftm400State state{FtmConfig{"/dev/ttyUSB0", 9600}, false};

  bool line(const std::string& text, MonoInstant at = kT0) { return state.handle_line(text, at, kUnixMs); }
  // Feeds raw bytes as they would come from the port.
  void bytes(const std::string& chunk) {
    splitter.feed(chunk, [&](std::string l) { line(l); });
  }
  Ftm400View view(MonoInstant at = kT0) const { return state.snapshot(at); }

  LineSplitter splitter;
};

// The own position 0°N 0°E (a GGA with a valid fix).
std::string gga_at_origin() { return nmea_sentence("GPGGA,120000,0000.000,N,00000.000,E,1,05,1.0,10.0,M,,,,"); }

TEST(Ftm400State, SentencesPacketsAndOtherLines) {
  Fixture f;
  EXPECT_FALSE(f.line(""));
  EXPECT_FALSE(f.line(" \t\xC2\xA0 "));  // blanks only, Unicode ones included
  EXPECT_EQ(f.state.line_count, 0u);
  EXPECT_FALSE(f.state.last_line_at);

  EXPECT_TRUE(f.line("  " + kGga + "\r\n"));
  EXPECT_TRUE(f.line("G4ABC>APRS:>status text"));
  EXPECT_TRUE(f.line("no packet at all"));
  EXPECT_TRUE(f.line(kGga.substr(0, kGga.size() - 1) + "B"));  // wrong checksum: unrecognised

  const Ftm400View v = f.view();
  EXPECT_EQ(v.lines, 4u);
  ASSERT_TRUE(v.gps);
  EXPECT_EQ(v.gps->grid, std::optional<std::string>("IO91VJ"));
  EXPECT_EQ(v.gps->sats, std::optional<std::uint8_t>(7));
  ASSERT_EQ(v.heard.size(), 1u);
  EXPECT_EQ(v.heard[0], (AprsEntry{1, "09:57:55", "G4ABC", "other", std::nullopt, std::nullopt, "status text"}));
  EXPECT_EQ(v.unrecognised, (std::vector<std::string>{kGga.substr(0, kGga.size() - 1) + "B", "no packet at all"}));
}

TEST(Ftm400State, HeardKeepsTheNewestFortyAndCountsOn) {
  Fixture f;
  for (int i = 1; i <= 41; ++i) f.line("G4ABC-" + std::to_string(i % 16) + ">APRS:>n" + std::to_string(i));
  const Ftm400View v = f.view();
  ASSERT_EQ(v.heard.size(), 40u);
  EXPECT_EQ(v.heard.front().seq, 41u);
  EXPECT_EQ(v.heard.front().text, "n41");
  EXPECT_EQ(v.heard.back().seq, 2u);
  EXPECT_EQ(v.lines, 41u);
}

TEST(Ftm400State, UnrecognisedKeepsSixCleanedAndCut) {
  Fixture f;
  for (int i = 1; i <= 7; ++i) f.line("junk " + std::to_string(i));
  std::vector<std::string> expected;
  for (int i = 7; i >= 2; --i) expected.push_back("junk " + std::to_string(i));
  EXPECT_EQ(f.view().unrecognised, expected);

  // Control characters (C0, DEL, C1) are dropped; the limit counts characters, not bytes.
  std::string noisy = "a\x01\x1b[0mb\x7f\xC2\x85\xC2\x9F";
  for (int i = 0; i < 130; ++i) noisy += "\xC3\xA9";
  f.line(noisy);
  const std::string got = f.view().unrecognised.front();
  std::string want = "a[0mb";
  for (int i = 0; i < 115; ++i) want += "\xC3\xA9";
  EXPECT_EQ(got, want);
}

TEST(Ftm400State, SanitizeRawLine) {
  struct Case {
    std::string in;
    std::size_t limit;
    std::string out;
  };
  const Case cases[] = {
      {"plain", 120, "plain"},
      {"tab\there", 120, "tabhere"},
      {"nbsp\xC2\xA0kept", 120, "nbsp\xC2\xA0kept"},       // U+00A0 is not a control character
      {"c1\xC2\x80\xC2\x9F\xC2\xA1", 120, "c1\xC2\xA1"},
      {"bad\xFF", 120, "bad\xEF\xBF\xBD"},
      {"abcdef", 3, "abc"},
      {"\x01\x02" "abc", 2, "ab"},                          // dropped characters do not count
      {"", 120, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitize_raw_line(c.in, c.limit), c.out) << c.in;
}

TEST(Ftm400State, DistanceOnlyWithAValidOwnFixAndAPosition) {
  Fixture f;
  f.line("G4ABC>APRS:!0000.00N/00100.00E-east");  // no GPS yet
  f.line(gga_at_origin());
  f.line("G4ABC>APRS:!0000.00N/00100.00E-east");
  f.line("G4ABC>APRS:!0100.00N/00000.00E-north");
  f.line("G4ABC>APRS::G4XYZ    :msg");
  f.line(nmea_sentence("GPRMC,120001,V,,,,,,"));    // fix lost, position kept
  f.line("G4ABC>APRS:!0000.00N/00100.00E-east");

  const Ftm400View v = f.view();
  ASSERT_EQ(v.heard.size(), 5u);
  EXPECT_FALSE(v.heard[0].distance_km);  // after the fix was lost
  EXPECT_FALSE(v.heard[0].bearing_deg);
  EXPECT_FALSE(v.heard[1].distance_km);  // a message has no position
  ASSERT_TRUE(v.heard[2].distance_km && v.heard[2].bearing_deg);
  EXPECT_NEAR(*v.heard[2].distance_km, 111.19492664455873, 1e-6);
  EXPECT_NEAR(*v.heard[2].bearing_deg, 0.0, 1e-9);
  ASSERT_TRUE(v.heard[3].distance_km && v.heard[3].bearing_deg);
  EXPECT_NEAR(*v.heard[3].bearing_deg, 90.0, 1e-9);
  EXPECT_FALSE(v.heard[4].distance_km);  // before any GPS
  EXPECT_FALSE(v.heard[4].bearing_deg);

  ASSERT_TRUE(v.gps);
  EXPECT_FALSE(v.gps->fix);
  EXPECT_EQ(v.gps->lat, std::optional<double>(0.0));  // the last valid position stays
  EXPECT_FALSE(v.gps->grid);                          // but no locator without a fix
}

TEST(Ftm400State, EntryTimeIsTheUtcTimeOfDay) {
  Ftm400State s(std::nullopt, false);
  s.handle_line("G4ABC>APRS:>a", kT0, 0);
  s.handle_line("G4ABC>APRS:>b", kT0, -1);  // a clock before 1970
  s.handle_line("G4ABC>APRS:>c", kT0, 86'399'999);
  ASSERT_EQ(s.heard.size(), 3u);
  EXPECT_EQ(s.heard[0].time, "23:59:59");
  EXPECT_EQ(s.heard[1].time, "00:00:00");
  EXPECT_EQ(s.heard[2].time, "00:00:00");
  EXPECT_EQ(s.heard[0].seq, 3u);
}

TEST(Ftm400State, Quiet) {
  struct Case {
    LinkState link;
    std::optional<std::chrono::milliseconds> last_line_age;  // none: no line yet
    bool quiet;
  };
  const Case cases[] = {
      {LinkState::Online, std::nullopt, true},
      {LinkState::Online, 0ms, false},
      {LinkState::Online, 30'000ms, false},  // exactly 30 s is not quiet
      {LinkState::Online, 30'001ms, true},
      {LinkState::Online, -5'000ms, false},  // a line stamped after `now`
      {LinkState::Connecting, std::nullopt, false},
      {LinkState::Offline, 60'000ms, false},
  };
  for (const Case& c : cases) {
    Ftm400State s(FtmConfig{"COM3", 9600}, false);
    s.link = c.link;
    if (c.last_line_age) s.last_line_at = kT0 - *c.last_line_age;
    EXPECT_EQ(s.quiet_at(kT0), c.quiet);
    EXPECT_EQ(s.snapshot(kT0).quiet, c.quiet);
  }
}

TEST(Ftm400State, ConfiguredPortAndDemo) {
  const Ftm400View none = Ftm400State(std::nullopt, false).snapshot(kT0);
  EXPECT_FALSE(none.configured);
  EXPECT_FALSE(none.port);
  EXPECT_FALSE(none.baud);
  EXPECT_EQ(none.link, LinkState::Connecting);
  EXPECT_FALSE(none.gps);

  const Ftm400View demo = Ftm400State(std::nullopt, true).snapshot(kT0);
  EXPECT_TRUE(demo.configured);
  EXPECT_TRUE(demo.demo);

  const Ftm400View port = Ftm400State(FtmConfig{" COM3 ", 4800}, false).snapshot(kT0);
  EXPECT_TRUE(port.configured);
  EXPECT_EQ(port.port, std::optional<std::string>(" COM3 "));  // as stored
  EXPECT_EQ(port.baud, std::optional<std::uint32_t>(4800));
}

// The radio's own two-line monitor form, as bytes from the port.
TEST(Ftm400State, TwoLineFormIsJoined) {
  Fixture f;
  f.bytes(gga_at_origin() + "\r\n");
  f.bytes("DL1ABC-9>APY400,WIDE1-1 [12/14/26 09:57:55] <UI R>:\r\n!0000.00N/00100.00E>Mobile\r\n\r\n");
  f.bytes("G4XYZ>APY400 [12/14/26 09:58:01] <UI>:\r\n");
  f.bytes("  \r\n");  // a blank line between header and INFO is skipped
  f.bytes("`(_fl!Kj/`\"4-}_%\x1c\x1d\r\n");  // Mic-E with control bytes
  f.bytes("M0AAA>APRS [12/14/26 09:58:02] <UI C>:\r\n:G4XYZ    :Hi there{7\r\n");

  const Ftm400View v = f.view();
  ASSERT_EQ(v.heard.size(), 3u);
  EXPECT_EQ(v.heard[0].call, "M0AAA");
  EXPECT_EQ(v.heard[0].kind, "message");
  EXPECT_EQ(v.heard[0].text, "Hi there");
  EXPECT_EQ(v.heard[1].call, "G4XYZ");
  EXPECT_EQ(v.heard[1].text, "Mic-E position");
  EXPECT_EQ(v.heard[2].call, "DL1ABC-9");
  EXPECT_EQ(v.heard[2].kind, "position");
  EXPECT_EQ(v.heard[2].text, "Mobile");
  ASSERT_TRUE(v.heard[2].distance_km);
  EXPECT_NEAR(*v.heard[2].distance_km, 111.19492664455873, 1e-6);
  EXPECT_TRUE(v.unrecognised.empty());
  EXPECT_EQ(v.lines, 7u);  // every line received, headers included; the blank one not
}

TEST(Ftm400State, AHeaderWithoutItsInfoIsUnrecognised) {
  const std::string header = "DL1ABC-9>APY400,WIDE1-1 [12/14/26 09:57:55] <UI R>:";
  Fixture f;
  // Interrupted by the radio's own GPS sentence, which is read on its own.
  f.bytes(header + "\r\n" + gga_at_origin() + "\r\n");
  // Interrupted by another header, which then takes the next INFO.
  f.bytes(header + "\r\nG4XYZ>APRS [12/14/26 09:58:01] <UI>:\r\n>on the air\r\n");

  const Ftm400View v = f.view();
  ASSERT_TRUE(v.gps);
  EXPECT_TRUE(v.gps->fix);
  EXPECT_EQ(v.unrecognised, (std::vector<std::string>{header, header}));
  ASSERT_EQ(v.heard.size(), 1u);
  EXPECT_EQ(v.heard[0].call, "G4XYZ");
  EXPECT_EQ(v.heard[0].text, "on the air");
  EXPECT_EQ(v.lines, 5u);

  // A header left waiting when the stream ends is forgotten, not joined with the next stream.
  f.line(header);
  f.state.end_of_stream();
  f.line("!0000.00N/00100.00E>x");
  EXPECT_EQ(f.view().unrecognised.front(), "!0000.00N/00100.00E>x");
  EXPECT_EQ(f.view().heard.size(), 1u);
}

TEST(Ftm400State, OneLineFormIsReadAsItStands) {
  Fixture f;
  f.line("DL1ABC-9>APY400,WIDE1-1:!4903.50N/07201.75W-Test");
  ASSERT_EQ(f.view().heard.size(), 1u);
  EXPECT_EQ(f.view().heard[0].kind, "position");
  EXPECT_FALSE(f.state.pending_header);
}

}  // namespace
}  // namespace harnwick
