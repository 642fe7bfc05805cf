/*
 * Tests parse_nmea, which reads a GGA or RMC sentence into a GpsFix and returns whether it
 * accepted the line. It also tests the field helpers format_nmea_time and parse_nmea_coordinate.
 * Most cases start from earlier(), so comparing against it shows which fields a sentence
 * overwrote, cleared or left alone. A rejected line must leave the fix exactly as it was. An
 * accepted one updates the fix in place, so GGA and RMC sentences fed in turn build up one fix.
 */
#include "hotspot-link/ftm400/nmea.h"

#include <gtest/gtest.h>

#include <string>

#include "nmea_sentence.h"

namespace harnwick {
namespace {

// The body without its '$' and checksum, so the checksum cases below can append their own forms;
// kGga adds the checksum that parse_nmea accepts for it.
const std::string kGgaBody = "GPGGA,101500.00,5123.4500,N,00012.3000,W,1,07,1.1,45.0,M,47.0,M,,";
const std::string kGga = "$" + kGgaBody + "*4A";

// A fix with every field set, to see which fields a sentence leaves alone.
GpsFix earlier() {
  GpsFix f;
  f.fix = true;
  f.lat = 10.0;
  f.lon = 20.0;
  f.alt_m = 30.0;
  f.speed_kmh = 40.0;
  f.course_deg = 50.0;
  f.sats = 5;
  f.utc = "01:02:03";
  return f;
}

TEST(Nmea, GgaWithAValidFix) {
  GpsFix f;
  ASSERT_TRUE(parse_nmea(kGga, f));
  EXPECT_TRUE(f.fix);
  ASSERT_TRUE(f.lat && f.lon && f.alt_m);
  // 5123.4500 is 51 degrees and 23.45 minutes: 51 + 23.45 / 60 = 51.3908333...
  EXPECT_NEAR(*f.lat, 51.3908333333, 1e-9);
  // 00012.3000 is 0 degrees and 12.3 minutes, so 12.3 / 60 = 0.205, negated for W.
  EXPECT_NEAR(*f.lon, -0.205, 1e-12);
  EXPECT_EQ(*f.alt_m, 45.0);
  EXPECT_EQ(f.sats, std::optional<std::uint8_t>(7));
  EXPECT_EQ(f.utc, std::optional<std::string>("10:15:00"));
  // GGA carries no speed or course, so a fresh fix leaves both absent.
  EXPECT_FALSE(f.speed_kmh);
  EXPECT_FALSE(f.course_deg);
}

// The text after '*' must read as hexadecimal within 0..0xFF and equal the checksum. Case, blanks,
// a leading '+' and leading zeros are tolerated. An empty value, a bare sign, a minus, a non-hex
// digit or a second '*' reject the line, and with no '*' nothing is checked.
TEST(Nmea, ChecksumForms) {
  struct Case {
    std::string line;
    bool accepted;
  };
  const Case cases[] = {
      {kGga, true},
      {"$" + kGgaBody + "*4a", true},     // lower-case hex
      {"$" + kGgaBody, true},             // no checksum at all
      {"$" + kGgaBody + "* 4A", true},    // the text after '*' is trimmed
      {"$" + kGgaBody + "*+4A", true},
      {"$" + kGgaBody + "*004A", true},   // leading zeros
      {"$" + kGgaBody + "*4B", false},
      {"$" + kGgaBody + "*", false},
      {"$" + kGgaBody + "*+", false},
      {"$" + kGgaBody + "*-4A", false},
      {"$" + kGgaBody + "*14A", false},   // above 0xFF
      {"$" + kGgaBody + "*4G", false},
      {"$" + kGgaBody + "*4A*", false},
  };
  for (const Case& c : cases) {
    GpsFix f = earlier();
    EXPECT_EQ(parse_nmea(c.line, f), c.accepted) << c.line;
    // A rejected line must not touch any field of the fix it was given.
    if (!c.accepted) {
      EXPECT_EQ(f, earlier()) << c.line;
    }
  }
}

TEST(Nmea, RmcWithAValidFixKeepsAltitudeAndSatellites) {
  GpsFix f;
  ASSERT_TRUE(parse_nmea(kGga, f));
  // The RMC comes from another talker and sets time, speed and course; it has no altitude or
  // satellite fields, so those stay from the GGA.
  ASSERT_TRUE(parse_nmea(nmea_sentence("GNRMC,101501.00,A,5123.4500,N,00012.3000,W,0.5,90.0,141226,,,A"), f));
  EXPECT_TRUE(f.fix);
  // RMC gives speed in knots: 0.5 × 1.852 = 0.926 km/h.
  EXPECT_NEAR(*f.speed_kmh, 0.926, 1e-12);
  EXPECT_EQ(f.course_deg, std::optional<double>(90.0));
  EXPECT_EQ(f.alt_m, std::optional<double>(45.0));
  EXPECT_EQ(f.sats, std::optional<std::uint8_t>(7));
  EXPECT_EQ(f.utc, std::optional<std::string>("10:15:01"));
}

// Without a valid fix (GGA quality 0, empty or unreadable; RMC status other than exactly "A") the
// sentence is still accepted. It sets fix to false and the time, and a GGA also sets the satellite
// count, with an empty field giving none. The RMC cases expect earlier()'s 5. Position, altitude,
// speed and course keep their earlier values.
TEST(Nmea, NoValidFixUpdatesOnlyTimeAndSatellites) {
  struct Case {
    std::string body;
    std::optional<std::uint8_t> sats;  // GGA only
  };
  const Case cases[] = {
      {"GPGGA,111111,5500.00,N,00500.00,E,0,03,1.1,99.0,M,,,,", 3},
      {"GPGGA,111111,5500.00,N,00500.00,E,,04,1.1,99.0,M,,,,", 4},
      {"GPGGA,111111,5500.00,N,00500.00,E,x,,1.1,99.0,M,,,,", std::nullopt},
      {"GPRMC,111111,V,5500.00,N,00500.00,E,9.0,180.0,141226,,", 5},
      {"GPRMC,111111,,5500.00,N,00500.00,E,9.0,180.0,141226,,", 5},
      {"GPRMC,111111,AA,5500.00,N,00500.00,E,9.0,180.0,141226,,", 5},
  };
  for (const Case& c : cases) {
    GpsFix f = earlier();
    ASSERT_TRUE(parse_nmea(nmea_sentence(c.body), f)) << c.body;
    GpsFix expected = earlier();
    expected.fix = false;
    expected.utc = "11:11:11";
    expected.sats = c.sats;
    EXPECT_EQ(f, expected) << c.body;
  }
}

TEST(Nmea, AValidFixStoresWhatReadsAndClearsWhatDoesNot) {
  // Unreadable latitude, NaN and overflowing numbers: each field becomes absent, never NaN or
  // infinite.
  GpsFix f = earlier();
  // The NaN latitude and the 1e999 altitude, which overflows a double, each clear their field
  // rather than store a non-finite value.
  ASSERT_TRUE(parse_nmea(nmea_sentence("GPGGA,,nan00.0000,N,00012.3000,W,1,08,1.1,1e999,M,,,,"), f));
  EXPECT_TRUE(f.fix);
  EXPECT_FALSE(f.lat);
  EXPECT_NEAR(*f.lon, -0.205, 1e-12);
  EXPECT_FALSE(f.alt_m);
  EXPECT_EQ(f.utc, std::optional<std::string>("01:02:03"));  // empty time field: kept

  // A valid RMC clears latitude for its infinite value and stores no speed or course; the 8
  // satellites stay from the GGA above.
  ASSERT_TRUE(parse_nmea(nmea_sentence("GPRMC,,A,inf00.00,N,00012.30,E,1e308,nan,141226"), f));
  EXPECT_FALSE(f.lat);
  EXPECT_FALSE(f.speed_kmh);  // 1e308 knots overflow in km/h
  EXPECT_FALSE(f.course_deg);
  // The GGA above cleared altitude and RMC never sets it.
  EXPECT_EQ(f.alt_m, std::nullopt);
  EXPECT_EQ(f.sats, std::optional<std::uint8_t>(8));
}

// Accepted lines start with '$' and name GGA or RMC, in upper case, after a two-character talker.
// GGA needs at least 10 fields and RMC at least 9, counting the type.
TEST(Nmea, OtherSentencesAndShortOnesAreRejected) {
  const std::string lines[] = {
      "",
      "$",
      "GPGGA,101500.00,5123.4500,N,00012.3000,W,1,07,1.1,45.0,M,47.0,M,,",  // no '$'
      nmea_sentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00"),
      nmea_sentence("PGRMZ,246,f,3"),
      nmea_sentence("GPGGAX,101500.00,5123.4500,N,00012.3000,W,1,07,1.1,45.0,M"),
      nmea_sentence("GGA,101500.00,5123.4500,N,00012.3000,W,1,07,1.1,45.0,M"),
      nmea_sentence("GPGGA,101500.00,5123.4500,N,00012.3000,W,1,07,1.1"),   // 9 fields
      nmea_sentence("GPRMC,101500.00,A,5123.4500,N,00012.3000,W,0.5"),      // 8 fields
      nmea_sentence("GPgga,101500.00,5123.4500,N,00012.3000,W,1,07,1.1,45.0,M"),
  };
  for (const std::string& line : lines) {
    GpsFix f = earlier();
    EXPECT_FALSE(parse_nmea(line, f)) << line;
    // Rejection must leave every field as it was.
    EXPECT_EQ(f, earlier()) << line;
  }
  GpsFix f;
  // The shortest accepted forms: empty values do not cause rejection.
  EXPECT_TRUE(parse_nmea(nmea_sentence("GPGGA,,,,,,1,,,"), f));  // exactly 10 fields
  EXPECT_TRUE(parse_nmea(nmea_sentence("XXRMC,,V,,,,,,"), f));   // exactly 9 fields, any talker
}

// Six leading digits hhmmss become hh:mm:ss, with the .00 fraction dropped. Fewer digits or a
// non-digit among the six give none.
TEST(Nmea, TimeField) {
  EXPECT_EQ(format_nmea_time("101500.00"), std::optional<std::string>("10:15:00"));
  EXPECT_EQ(format_nmea_time("995999"), std::optional<std::string>("99:59:99"));  // no range check
  EXPECT_EQ(format_nmea_time("10150"), std::nullopt);
  EXPECT_EQ(format_nmea_time("1015a0"), std::nullopt);
  EXPECT_EQ(format_nmea_time(""), std::nullopt);

  GpsFix f = earlier();
  // A time field that does not format leaves utc unchanged, as an empty one does.
  ASSERT_TRUE(parse_nmea(nmea_sentence("GPRMC,10150,V,,,,,,"), f));
  EXPECT_EQ(f.utc, std::optional<std::string>("01:02:03"));
}

// Digits from two before the point onward are minutes and the digits before them are degrees; an
// upper-case N, S, E or W then signs the value, with S and W negative. Example: 18000.00 W gives
// -(180 + 0/60) = -180. Values off the globe pass. A missing point, fewer than three digits before
// it, an inner blank or a non-finite result give none.
TEST(Nmea, Coordinates) {
  struct Case {
    std::string value;
    std::string hemisphere;
    std::optional<double> degrees;
  };
  const Case cases[] = {
      {"5123.4500", "N", 51.0 + 23.45 / 60.0},
      {"5123.4500", "S", -(51.0 + 23.45 / 60.0)},
      {"00012.3000", "W", -0.205},
      {"00012.3000", "E", 0.205},
      {"000.0", "N", 0.0},
      {"9000.00", "N", 90.0},
      {"18000.00", "W", -180.0},
      {"9930.00", "N", 99.5},        // no range check
      {"5123.4500", "n", std::nullopt},
      {"5123.4500", "", std::nullopt},
      {"5123.4500", "NE", std::nullopt},
      {"12.5", "N", std::nullopt},    // two digits before the point
      {"5123", "N", std::nullopt},    // no point
      {"51 3.45", "N", std::nullopt},  // ambiguity blank
      {"5123.", "N", 51.0 + 23.0 / 60.0},
      {"nan00.0000", "N", std::nullopt},
      {"inf00.00", "E", std::nullopt},
      {"1e40000.0", "N", std::nullopt},  // degrees overflow to infinity
      {"5123.4e999", "N", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> got = parse_nmea_coordinate(c.value, c.hemisphere);
    // Presence is checked first, so a wrong none or value fails before any number is compared.
    ASSERT_EQ(got.has_value(), c.degrees.has_value()) << c.value << " " << c.hemisphere;
    if (got) {
      EXPECT_NEAR(*got, *c.degrees, 1e-12) << c.value;
    }
  }
}

}  // namespace
}  // namespace harnwick
