/*
 * Checks the text helpers: the white-space set and the trimming and splitting built on it,
 * ASCII-only case folding and searching, and full Unicode lowercasing. It also checks strict
 * parsers for unsigned, signed and floating-point numbers. Throughout, invalid UTF-8 bytes are
 * kept as they are. A randomised test compares trim_end with a forward walk over next_code_point.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "common/utf8.h"

namespace harnwick {
namespace {

TEST(WhiteSpace, EveryMemberOfTheSetAndItsNeighbours) {
  const char32_t white[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000,
                            0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : white) EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
  // Most of these sit one code point beside a member, such as 0x08 and 0x0E around 0x09..0x0D. A
  // range drawn one too wide therefore fails here.
  const char32_t not_white[] = {0x00, 0x08, 0x0E, 0x1F, 0x21, 0x84, 0x86, 0x9F, 0xA1, 0x180E,
                                0x1FFF, 0x200B, 0x200C, 0x2027, 0x202A, 0x2060, 0xFEFF, 0x3001};
  for (char32_t c : not_white) EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
}

TEST(Trim, RemovesSingleAndMultiByteWhiteSpaceAtBothEnds) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The last two cases show that invalid bytes are never white space. A C2 without its
  // continuation, and an A0 standing alone, both stay even though C2 A0 together is a no-break
  // space.
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t\r\n abc \t", "abc"},
      {"\xC2\xA0" "abc" "\xC2\x85", "abc"},                    // NO-BREAK SPACE, NEXT LINE
      {"\xE3\x80\x80" "a b" "\xE2\x80\xAF", "a b"},            // IDEOGRAPHIC SPACE, NNBSP
      {"\xE2\x80\xA8\xE1\x9A\x80x\xE2\x80\x89", "x"},          // LINE SEP, OGHAM, THIN SPACE
      {"\xE2\x80\x8B" "x" "\xE2\x80\x8B", "\xE2\x80\x8B" "x" "\xE2\x80\x8B"},  // ZWSP is not white
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},                     // BOM is not white
      {"x\xC2", "x\xC2"},                                      // truncated sequence kept
      {"\xA0x\xA0", "\xA0x\xA0"},                              // lone continuation bytes kept
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
  // Each of these strips one side only: the no-break space in front survives trim_end.
  EXPECT_EQ(trim_start("\xC2\xA0 x "), "x ");
  EXPECT_EQ(trim_end("\xC2\xA0 x \xE3\x80\x80"), "\xC2\xA0 x");
  EXPECT_TRUE(is_blank(" \xE3\x80\x80\t"));
  // An empty string is blank, since it holds nothing that is not white space.
  EXPECT_TRUE(is_blank(""));
  EXPECT_FALSE(is_blank(" . "));
}

TEST(SplitWhite, SplitsAtRunsOfAnyWhiteSpace) {
  // The leading ideographic space and the trailing spaces yield no empty parts, and doubled
  // separators count as one run.
  const auto parts = split_white("\xE3\x80\x80 a\t\tbc\xC2\xA0\xC2\xA0" "d  ");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], "a");
  EXPECT_EQ(parts[1], "bc");
  EXPECT_EQ(parts[2], "d");
  EXPECT_TRUE(split_white("").empty());
  EXPECT_TRUE(split_white(" \t\xE2\x80\x80").empty());
  // Multi-byte letters are read as whole code points, so none of their bytes is taken for a
  // separator.
  ASSERT_EQ(split_white("\xC3\xA9t\xC3\xA9").size(), 1u);  // letters with C3 lead bytes stay whole
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  // Only A-Z and a-z change. The bytes of É and é pass through, so the two still differ under
  // equals_ignore_ascii_case.
  EXPECT_EQ(ascii_lowercase("AbC-\xC3\x89Z"), "abc-\xC3\x89z");
  EXPECT_EQ(ascii_uppercase("abc-\xC3\xA9z"), "ABC-\xC3\xA9Z");
  EXPECT_TRUE(equals_ignore_ascii_case("Permission Denied", "permission denied"));
  EXPECT_FALSE(equals_ignore_ascii_case("\xC3\x89", "\xC3\xA9"));
  EXPECT_FALSE(equals_ignore_ascii_case("ab", "abc"));
  EXPECT_TRUE(starts_with_ignore_ascii_case("BM_2621", "bm_"));
  EXPECT_FALSE(starts_with_ignore_ascii_case("B", "bm_"));
  EXPECT_TRUE(ends_with_ignore_ascii_case("host.ADN.Systems", "adn.systems"));
  EXPECT_FALSE(ends_with_ignore_ascii_case("s", "adn.systems"));
  // The result is a byte offset: "FAILED" starts at byte 22 of the haystack.
  EXPECT_EQ(find_ignore_ascii_case("Host key verification FAILED.", "failed"), 22u);
  // The third argument is where the search starts: from 1, the match at 0 is skipped and the one
  // at 3 is found.
  EXPECT_EQ(find_ignore_ascii_case("abcabc", "ABC", 1), 3u);
  EXPECT_EQ(find_ignore_ascii_case("abc", "abcd"), std::string_view::npos);
  // An empty needle matches at the start position itself, while a start past the end gives npos.
  EXPECT_EQ(find_ignore_ascii_case("abc", "", 2), 2u);
  EXPECT_EQ(find_ignore_ascii_case("abc", "a", 9), std::string_view::npos);
}

TEST(UnicodeLowercase, MapsLettersOfEveryScriptAndKeepsInvalidBytes) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The mappings can change length and script: İ becomes i plus a combining dot (two bytes grow to
  // three), and the Kelvin sign becomes ASCII k. Σ becomes ς at the end of ΟΔΟΣ but σ before a
  // letter.
  const Case cases[] = {
      {"ABC xyz 123", "abc xyz 123"},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                      // ÉTÉ -> été
      {"\xC3\x9F", "\xC3\x9F"},                                          // ß stays
      {"\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90",               // МОСКВА
       "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},              // москва
      {"\xC4\x80\xC4\x82", "\xC4\x81\xC4\x83"},                          // Ā Ă (alternating block)
      {"\xC4\xB0", "i\xCC\x87"},                                         // İ -> i + U+0307
      {"\xE2\x84\xAA", "k"},                                             // KELVIN SIGN -> k
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                          // Deseret Long I
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ -> οδος (final)
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                          // ΣΑ -> σα
      {"A\xFF" "B\xC3", "a\xFF" "b\xC3"},                                // invalid bytes kept
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(unicode_lowercase(c.in), c.out) << c.in;
}

// Out-of-range text is refused rather than wrapped: "256" gives no u8, not 0.
TEST(ParseUnsigned, StrictDecimalWithinTheType) {
  EXPECT_EQ(parse_u8("0"), 0);
  EXPECT_EQ(parse_u8("255"), 255);
  EXPECT_EQ(parse_u8("+7"), 7);
  EXPECT_EQ(parse_u8("007"), 7);
  EXPECT_FALSE(parse_u8("256"));
  EXPECT_EQ(parse_u16("65535"), 65535);
  EXPECT_FALSE(parse_u16("65536"));
  EXPECT_EQ(parse_u32("4294967295"), 4294967295u);
  EXPECT_FALSE(parse_u32("4294967296"));
  EXPECT_EQ(parse_u64("18446744073709551615"), 18446744073709551615ull);
  EXPECT_FALSE(parse_u64("18446744073709551616"));
  // "-0" is refused by the unsigned parsers, though parse_i32 accepts it below.
  for (const char* bad : {"", "+", "-0", "-1", " 1", "1 ", "1a", "0x10", "++1", "+-1", "1.0", "1e3",
                          "\xD9\xA1" /* ARABIC-INDIC ONE */}) {
    EXPECT_FALSE(parse_u64(bad)) << bad;
    EXPECT_FALSE(parse_u16(bad)) << bad;
  }
}

TEST(ParseSigned, StrictDecimalWithinTheType) {
  // The most negative value must parse even though its magnitude is one above the maximum.
  // Building that magnitude as a positive int64 first would overflow.
  EXPECT_EQ(parse_i64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(parse_i64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_FALSE(parse_i64("9223372036854775808"));
  EXPECT_FALSE(parse_i64("-9223372036854775809"));
  EXPECT_EQ(parse_i32("-2147483648"), std::numeric_limits<std::int32_t>::min());
  EXPECT_FALSE(parse_i32("2147483648"));
  EXPECT_EQ(parse_i32("+42"), 42);
  EXPECT_EQ(parse_i32("-0"), 0);
  for (const char* bad : {"", "-", "+", "--1", "+-1", "-+1", " -1", "-1 ", "1-", "1.5"}) {
    EXPECT_FALSE(parse_i64(bad)) << bad;
    EXPECT_FALSE(parse_i32(bad)) << bad;
  }
}

// Compares object representations, so 0.0 and -0.0 differ and results must match bit for bit,
// which == cannot check.
template <class T>
bool same_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ParseFraction, AcceptsTheUsualDecimalForms) {
  struct Case {
    const char* in;
    double value;
  };
  // A missing integer or fraction part and exponents in either case, with a sign, are accepted.
  // Underflow gives a zero that keeps its sign, as 1e-400 and -1e-400 show, and 0e999999 stays 0.
  const Case cases[] = {
      {"0", 0.0},         {"-0", -0.0},          {"+1", 1.0},        {"1.", 1.0},
      {".5", 0.5},        {"-.5", -0.5},         {"+.5", 0.5},       {"12.375", 12.375},
      {"1e3", 1000.0},    {"1E3", 1000.0},       {"1e+3", 1000.0},   {"2.5e-7", 2.5e-7},
      {".5e1", 5.0},      {"5.e-1", 0.5},        {"000.100", 0.1},   {"14074000", 14074000.0},
      {"1e-400", 0.0},    {"-1e-400", -0.0},     {"0e999999", 0.0},
  };
  for (const auto& c : cases) {
    const auto v = parse_f64(c.in);
    ASSERT_TRUE(v) << c.in;
    EXPECT_TRUE(same_bits(*v, c.value)) << c.in << " gave " << *v;
  }
  // Overflow gives infinity, not a refusal. This holds even for exponents with more digits than
  // any integer type holds, and 0.00001 times such a power still overflows.
  EXPECT_EQ(parse_f64("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_f64("-1e400"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_f64("1e99999999999999999999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_f64("0.00001e99999999999999999999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_f64("1000e-99999999999999999999"), 0.0);
  // 4.9e-324 rounds to the smallest denormal double, not to zero.
  EXPECT_EQ(parse_f64("4.9e-324"), std::numeric_limits<double>::denorm_min());
}

TEST(ParseFraction, NamedValuesInAnyCase) {
  // Names match in any case, with an optional sign, in both the short and the long spelling.
  for (const char* s : {"inf", "INF", "Infinity", "+inFINity"}) {
    EXPECT_EQ(parse_f64(s), std::numeric_limits<double>::infinity()) << s;
    EXPECT_EQ(parse_f32(s), std::numeric_limits<float>::infinity()) << s;
  }
  EXPECT_EQ(parse_f64("-inf"), -std::numeric_limits<double>::infinity());
  for (const char* s : {"nan", "NaN", "-NAN", "+nan"}) {
    ASSERT_TRUE(parse_f64(s)) << s;
    EXPECT_TRUE(std::isnan(*parse_f64(s))) << s;
    EXPECT_TRUE(std::isnan(*parse_f32(s))) << s;
  }
}

TEST(ParseFraction, RefusesEverythingElse) {
  // The refused forms include hex floats, f and d suffixes, digit separators, comma decimals,
  // cut-off names such as "infinit" or "in", nan with a payload, and a bare exponent or point.
  for (const char* bad : {"", ".", "-", "+", "e5", ".e5", "1e", "1e+", "1e-", "1.2.3", "1e5.5",
                          " 1", "1 ", "--1", "+-1", "-+1", "0x1p3", "0x10", "1,5", "infinit",
                          "infinityy", "nan(1)", "nanq", "in", "1_000", "\xEF\xBC\x91" /* fullwidth 1 */,
                          "1f", "1d"}) {
    EXPECT_FALSE(parse_f64(bad)) << bad;
    EXPECT_FALSE(parse_f32(bad)) << bad;
  }
}

TEST(ParseFraction, SinglePrecisionRoundsStraightFromTheText) {
  // 0.1 read at double and then narrowed is the same here, but these texts sit next to a float
  // rounding boundary: rounding twice (via double) would give the neighbouring float.
  EXPECT_TRUE(same_bits(*parse_f32("1.00000005960464477539062500000001"), 1.00000012f));
  // 16777217 lies exactly halfway between the floats 16777216 and 16777218, so the small excess
  // must round up. A double first rounds the text to 16777217 exactly, and narrowing then breaks
  // the tie to 16777216.
  EXPECT_TRUE(same_bits(*parse_f32("16777217.000000001"), 16777218.0f));
  EXPECT_TRUE(same_bits(*parse_f32("0.1"), 0.1f));
  EXPECT_TRUE(same_bits(*parse_f32("47.2"), 47.2f));
  // 3.4028235e38 is the largest float; 3.5e38 lies well past it and overflows to infinity.
  EXPECT_EQ(parse_f32("3.4028235e38"), std::numeric_limits<float>::max());
  EXPECT_EQ(parse_f32("3.5e38"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(parse_f32("-1e39"), -std::numeric_limits<float>::infinity());
  // 1e-46 is below half the smallest float denormal (about 1.4e-45) and becomes a zero of its
  // sign, while 1e-45 rounds up to that denormal.
  EXPECT_TRUE(same_bits(*parse_f32("1e-46"), 0.0f));
  EXPECT_TRUE(same_bits(*parse_f32("-1e-46"), -0.0f));
  EXPECT_EQ(parse_f32("1e-45"), std::numeric_limits<float>::denorm_min());
}

}  // namespace
}  // namespace harnwick

namespace harnwick {
namespace {

// trim_end as the forward walk defines it: the text up to the end of its last code point that
// is not white space (an invalid sequence is never white space).
std::string_view trim_end_forward(std::string_view s) {
  // end stays just past the latest non-white code point. For "a\xC2\xA0" it stays 1 and gives "a";
  // for "a\xC2" the invalid C2 is not white, so it becomes 2.
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    // next_code_point moves pos over one whole sequence or one invalid subpart.
    const char32_t c = next_code_point(s, pos);
    if (!is_white_space(c)) end = pos;
  }
  return s.substr(0, end);
}

// Single lead and continuation bytes can join with their neighbours into white space, another code
// point or a broken sequence. The right result therefore depends on how the bytes group.
TEST(Trim, EndAgreesWithTheForwardWalkOnMixedAndBrokenSequences) {
  // Bytes that make white space (U+00A0, U+2000, U+3000, U+0085), other code points and broken
  // sequences when strung together at random.
  const std::string_view pieces[] = {" ", "\t", "a", "\xC2", "\xA0", "\x85", "\xE2", "\x80", "\x8A",
                                     "\xE3", "\xF0", "\x9F", "\xFF", "\xC2\xA0", "\xE2\x80\x80", "\xE3\x80\x80"};
  // The fixed seed makes every run check the same 20000 strings, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    // Each string has from zero to seven pieces, so the empty string is also tried.
    const int n = static_cast<int>(rng() % 8);
    for (int i = 0; i < n; ++i) s += pieces[rng() % std::size(pieces)];
    // PrintToString shows the failing string with its raw bytes escaped.
    ASSERT_EQ(trim_end(s), trim_end_forward(s)) << testing::PrintToString(s);
  }
}

}  // namespace
}  // namespace harnwick
