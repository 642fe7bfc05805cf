/*
 * Tests `parse_aprs` against monitor lines of the form SOURCE>PATH:INFO. Each case fixes the
 * source callsign (upper-cased and trimmed), the packet kind, the trimmed text and, for decoded
 * positions only, latitude and longitude. Both the uncompressed ddmm.mm form and the base-91
 * compressed form are covered, along with how a failed decode falls back to kind `other` with raw
 * text. Further tests cover lines that must not parse at all, `parse_aprs_position` called on its
 * own, and `aprs_monitor_header`, which pulls the address out of the radio's two-line header.
 */
#include "hotspot-link/ftm400/aprs.h"

#include <gtest/gtest.h>

#include <string>

namespace harnwick {
namespace {

// Degrees plus minutes over 60, matching the "4903.50N/07201.75W" texts below: 49° 3.50' north and
// 72° 1.75' west, so the longitude is negative.
constexpr double kLat = 49.0 + 3.5 / 60.0;
constexpr double kLon = -(72.0 + 1.75 / 60.0);
// The compressed example: 49.5 and -72.75000393777269 (-180 + 20427156 / 190463).
constexpr double kCompressedLon = -180.0 + 20427156.0 / 190463.0;

// An empty `lat` or `lon` means the parsed packet must carry no coordinate at all; `check`
// compares presence before comparing values.
struct Case {
  std::string line;
  std::string source;
  AprsKind kind;
  std::string text;
  std::optional<double> lat;
  std::optional<double> lon;
};

// Each ASSERT here returns only from `check`, so one broken case still lets the loop run the
// remaining cases. Every message names the input line to identify which case failed.
void check(const Case& c) {
  const std::optional<AprsPacket> p = parse_aprs(c.line);
  ASSERT_TRUE(p) << c.line;
  EXPECT_EQ(p->source, c.source) << c.line;
  EXPECT_EQ(p->kind, c.kind) << c.line;
  EXPECT_EQ(p->text, c.text) << c.line;
  ASSERT_EQ(p->lat.has_value(), c.lat.has_value()) << c.line;
  ASSERT_EQ(p->lon.has_value(), c.lon.has_value()) << c.line;
  if (c.lat) {
    EXPECT_NEAR(*p->lat, *c.lat, 1e-9) << c.line;
  }
  if (c.lon) {
    EXPECT_NEAR(*p->lon, *c.lon, 1e-9) << c.line;
  }
}

// An 'S' or 'E' hemisphere flips the sign, giving -kLat and -kLon. Surrounding spaces are trimmed
// from the comment. A lower-case source is reported upper-cased.
TEST(Aprs, Positions) {
  const Case cases[] = {
      {"gm7abc9>APRS,WIDE1-1:!4903.50N/07201.75W-Test", "GM7ABC9", AprsKind::position, "Test", kLat, kLon},
      {"GM7ABC-9>APRS:=4903.50N/07201.75W-", "GM7ABC-9", AprsKind::position, "", kLat, kLon},
      {"GM7ABC-9>APRS:@092345z4903.50N/07201.75W-Test", "GM7ABC-9", AprsKind::position, "Test", kLat, kLon},
      {"GM7ABC-9>APRS:/092345h4903.50S/07201.75E-  spaced  ", "GM7ABC-9", AprsKind::position, "spaced", -kLat, -kLon},
      // Base-91 compressed, with and without a comment.
      {"G4ABC>APRS:!/5L!!<*e7>7P[", "G4ABC", AprsKind::position, "", 49.5, kCompressedLon},
      {"G4ABC>APRS:=/5L!!<*e7>7P[ on the hill", "G4ABC", AprsKind::position, "on the hill", 49.5, kCompressedLon},
      {"G4ABC>APRS:!/!!!!!!!!>7P[", "G4ABC", AprsKind::position, "", 90.0, -180.0},
      // Not decoded: kind other with the rest (time stamp included) as text.
      {"G4ABC>APRS:!/5L!!<*e7>7P", "G4ABC", AprsKind::other, "/5L!!<*e7>7P", {}, {}},   // 12 bytes
      {"G4ABC>APRS:!/5L!|<*e7>7P[", "G4ABC", AprsKind::other, "/5L!|<*e7>7P[", {}, {}},  // '|' out of range
      {"G4ABC>APRS:!4903.  N/07201.75W-Test", "G4ABC", AprsKind::other, "4903.  N/07201.75W-Test", {}, {}},
      {"G4ABC>APRS:!4903.50N/07201.75", "G4ABC", AprsKind::other, "4903.50N/07201.75", {}, {}},  // 17 bytes
      {"G4ABC>APRS:!4903.50X/07201.75W-", "G4ABC", AprsKind::other, "4903.50X/07201.75W-", {}, {}},
      {"G4ABC>APRS:!", "G4ABC", AprsKind::other, "", {}, {}},
      {"G4ABC>APRS:@092345z4903.  N/07201.75W-", "G4ABC", AprsKind::other, "092345z4903.  N/07201.75W-", {}, {}},
      // A time stamp form too short for a position: the whole INFO, DTI included.
      {"G4ABC>APRS:@12345", "G4ABC", AprsKind::other, "@12345", {}, {}},
      // The eighth byte falls inside a two-byte character.
      {"G4ABC>APRS:@123456\xC3\xA9" "4903.50N/07201.75W-", "G4ABC", AprsKind::other,
       "@123456\xC3\xA9" "4903.50N/07201.75W-", {}, {}},
  };
  // Undecodable positions keep the INFO after its one-byte type as text. The exception is the
  // too-short time-stamp form, whose text keeps the leading '@' as well.
  for (const Case& c : cases) check(c);
}

// For messages, the text after the addressee and its ':' is trimmed, and a trailing "{n" number is
// dropped. A missing ':' or a malformed addressee field yields an empty message. Status text loses
// its '>'. Mic-E lines yield a fixed label instead of a decoded position. Objects, telemetry and
// unknown types keep the whole INFO.
TEST(Aprs, MessagesStatusMicEAndOthers) {
  const Case cases[] = {
      {"M0TEST-1>APRS::GM4QXZ   :Hello there{12", "M0TEST-1", AprsKind::message, "Hello there", {}, {}},
      {"M0TEST-1>APRS::GM4QXZ   : No number ", "M0TEST-1", AprsKind::message, "No number", {}, {}},
      {"M0TEST-1>APRS::GM4QXZ   :", "M0TEST-1", AprsKind::message, "", {}, {}},
      {"M0TEST-1>APRS::GM4QXZ", "M0TEST-1", AprsKind::message, "", {}, {}},
      {"M0TEST-1>APRS::GM4QXZ   :{5", "M0TEST-1", AprsKind::message, "", {}, {}},
      {"M0TEST-1>APRS::GM4QXZ   \xC3\xA9 late", "M0TEST-1", AprsKind::message, "", {}, {}},
      {"G4ABC>APRS:>Net tonight 20:00", "G4ABC", AprsKind::other, "Net tonight 20:00", {}, {}},
      {"G4ABC>APY400:`(_fl!Kj/`\"4-}_%", "G4ABC", AprsKind::other, "Mic-E position", {}, {}},
      {"G4ABC>APY400:'(_fl!Kj/]", "G4ABC", AprsKind::other, "Mic-E position", {}, {}},
      {"G4ABC>APRS:;LEADER   *092345z4903.50N/07201.75W>", "G4ABC", AprsKind::other,
       ";LEADER   *092345z4903.50N/07201.75W>", {}, {}},
      {"G4ABC>APRS:T#005,199,000,255,073,123,01101001", "G4ABC", AprsKind::other,
       "T#005,199,000,255,073,123,01101001", {}, {}},
      {"G4ABC>APRS:\xC3\xA9 hello", "G4ABC", AprsKind::other, "\xC3\xA9 hello", {}, {}},
      {"ab1 >X:>hi", "AB1", AprsKind::other, "hi", {}, {}},  // the source is trimmed
      {"A-1>X,Y:>x", "A-1", AprsKind::other, "x", {}, {}},
      {"ABCDEFGH1>X:>x", "ABCDEFGH1", AprsKind::other, "x", {}, {}},  // nine characters
  };
  for (const Case& c : cases) check(c);
}

// From these cases, a source needs three to nine characters, at least one digit, and no '/' or
// '*'. The header must contain '>' before the first ':', and the INFO after that ':' must not be
// empty.
TEST(Aprs, LinesThatAreNotPackets) {
  const std::string lines[] = {
      "A1>APRS:>x",           // two-character source
      "ABCDEFGH12>APRS:>x",   // ten characters
      "ABCDEF>APRS:>x",       // no digit
      "AB/1>APRS:>x",
      "AB1*>APRS:>x",
      "G4ABC>APRS",           // no ':'
      "G4ABC APRS:>x",        // no '>' in the header
      "G4ABC>APRS:",          // empty INFO
      "G4ABC:X>Y",            // '>' only after the first ':'
      "",
      "$GPGGA,101500.00,5123.4500,N",
  };
  for (const std::string& line : lines) EXPECT_FALSE(parse_aprs(line)) << line;
}

// A position text needs at least 19 bytes: 8 for latitude, a table byte, 9 for longitude and a
// code byte. Shorter text fails before any number is read.
TEST(Aprs, PositionTextsOnTheirOwn) {
  EXPECT_FALSE(parse_aprs_position(""));
  EXPECT_FALSE(parse_aprs_position("4903.50N/07201.75W"));  // 18 bytes
  const auto p = parse_aprs_position("4903.50N/07201.75W-");
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->lat, kLat, 1e-12);
  EXPECT_NEAR(p->lon, kLon, 1e-12);
  EXPECT_EQ(p->comment, "");
  // The symbol table and code bytes are not examined.
  EXPECT_TRUE(parse_aprs_position("4903.50N\xFF" "07201.75W\xFF"));
  // A NaN or infinite coordinate text never makes a position.
  EXPECT_FALSE(parse_aprs_position("4903.50N/nan00.00W-"));
  EXPECT_FALSE(parse_aprs_position("4903.50N/1e99900.W-"));  // degrees overflow to infinity
  // Not starting with a digit: read as the compressed form.
  EXPECT_TRUE(parse_aprs_position("nan0.00N/07201.75W-"));
}

// The address is the text before the " [" time stamp or before " <". The bracket must read "UI",
// optionally followed by a space and one letter, and the line must end with ':' right after it. A
// packet line with its own ':' before the bracket is not a header.
TEST(Aprs, TheRadiosTwoLineHeader) {
  struct HeaderCase {
    std::string line;
    std::optional<std::string> address;
  };
  const HeaderCase cases[] = {
      {"DL1ABC-9>APY400,WIDE1-1 [12/14/26 09:57:55] <UI R>:", "DL1ABC-9>APY400,WIDE1-1"},
      {"DL1ABC-9>APY400,WIDE1-1 [12/14/26 09:57:55] <UI>:", "DL1ABC-9>APY400,WIDE1-1"},
      {"DL1ABC-9>APY400,WIDE1-1,qAR,DB0XX [12/14/26 09:57:55] <UI C>:", "DL1ABC-9>APY400,WIDE1-1,qAR,DB0XX"},
      {"DL1ABC-9>APY400 <UI>:", "DL1ABC-9>APY400"},
      {"DL1ABC-9>APY400,WIDE1-1 [12/14/26 09:57:55] <XX>:", std::nullopt},
      {"DL1ABC-9>APY400,WIDE1-1 [12/14/26 09:57:55] <UIX>:", std::nullopt},
      {"DL1ABC-9>APY400,WIDE1-1 [12/14/26 09:57:55] <UI R>", std::nullopt},
      {"DL1ABC-9 [12/14/26 09:57:55] <UI>:", std::nullopt},          // no '>' in the address
      {"DL1ABC-9>APY400 12/14/26 09:57:55] <UI>:", std::nullopt},    // ']' without '['
      {"DL1ABC-9>APY400:!x <UI>:", std::nullopt},                    // a one-line packet
      {">APY400 <UI>:", std::nullopt},
      {"<UI>:", std::nullopt},
  };
  for (const HeaderCase& c : cases) {
    const auto got = aprs_monitor_header(c.line);
    // The returned value is converted to `std::string` so that a missing result and a wrong
    // address both show up as a plain optional-string mismatch.
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.address) << c.line;
  }
}

}  // namespace
}  // namespace harnwick
