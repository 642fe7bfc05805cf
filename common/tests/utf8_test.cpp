#include "common/utf8.h"

#include <gtest/gtest.h>

namespace harnwick {
namespace {

#define R "\xEF\xBF\xBD"  // U+FFFD

TEST(Utf8, ValidTextIsValidAndComesBackUnchanged) {
  const char* valid[] = {"", "abc", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x93\xBB",
                         "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", "\xEE\x80\x80", std::string_view("a\0b", 3).data()};
  for (const char* s : valid) {
    EXPECT_TRUE(is_valid_utf8(s)) << s;
    EXPECT_EQ(utf8_lossy(s), s);
  }
  EXPECT_TRUE(is_valid_utf8(std::string_view("a\0b", 3)));
}

TEST(Utf8, LossyReplacesEachMaximalInvalidSubpartOnce) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  const Case cases[] = {
      {"\x80", R},                              // lone continuation byte
      {"\x80\x80", R R},                        // each stray continuation byte is its own subpart
      {"\xC0\xAF", R R},                        // overlong lead byte: never valid
      {"\xC1\xBF", R R},
      {"\xC3", R},                              // truncated at the end
      {"\xC3" "a", R "a"},
      {"\xE2\x82", R},                          // truncated three-byte sequence: one replacement
      {"\xE2\x82" "a", R "a"},
      {"\xE0\x80\x80", R R R},                  // overlong: E0 needs A0..BF next
      {"\xE0\xA0", R},
      {"\xED\xA0\x80", R R R},                  // surrogate D800
      {"\xED\x9F", R},
      {"\xF0\x8F\xBF\xBF", R R R R},            // overlong four-byte
      {"\xF0\x9F\x93", R},                      // truncated emoji: one replacement
      {"\xF0\x9F\x93" "\xF0\x9F\x93\xBB", R "\xF0\x9F\x93\xBB"},
      {"\xF4\x90\x80\x80", R R R R},            // above U+10FFFF
      {"\xF5\x80", R R},
      {"\xFE\xFF", R R},
      {"a\xF1\x80\x80z", "a" R "z"},
      {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", R R R R "A"},  // four truncated sequences
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" R R R "b" R "c" R R "d"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(is_valid_utf8(c.in));
    EXPECT_EQ(utf8_lossy(c.in), c.out);
  }
}

TEST(Utf8, ValidityIsFoundAtEveryPlaceInLongAsciiText) {
  // Long ASCII runs are checked several bytes at a time: a bad or multi-byte sequence at any
  // offset, also across such a group's edge and in the short tail, must still be seen.
  for (std::size_t at = 0; at <= 20; ++at) {
    for (std::string_view piece : {std::string_view("\x80"), std::string_view("\xC3"), std::string_view("\xED\xA0\x80")}) {
      std::string s(21, 'a');
      s.insert(at, piece);
      EXPECT_FALSE(is_valid_utf8(s)) << at;
    }
    std::string ok(21, 'a');
    ok.insert(at, "\xE2\x82\xAC");
    EXPECT_TRUE(is_valid_utf8(ok)) << at;
    ok[at + 2] = 'x';  // the euro sign cut short
    EXPECT_FALSE(is_valid_utf8(ok)) << at;
  }
  EXPECT_TRUE(is_valid_utf8(std::string(64, 'z')));
}

TEST(Utf8, NextCodePointAdvancesOverWholeSequencesOrSubparts) {
  const std::string_view s = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xBB\xE2\x82Z";
  std::size_t pos = 0;
  EXPECT_EQ(next_code_point(s, pos), U'A');
  EXPECT_EQ(pos, 1u);
  EXPECT_EQ(next_code_point(s, pos), U'\u00E9');
  EXPECT_EQ(pos, 3u);
  EXPECT_EQ(next_code_point(s, pos), U'\u20AC');
  EXPECT_EQ(pos, 6u);
  EXPECT_EQ(next_code_point(s, pos), U'\U0001F4FB');
  EXPECT_EQ(pos, 10u);
  EXPECT_EQ(next_code_point(s, pos), U'\uFFFD');
  EXPECT_EQ(pos, 12u);
  EXPECT_EQ(next_code_point(s, pos), U'Z');
  EXPECT_EQ(pos, s.size());
}

TEST(Utf8, AppendEncodesAndReplacesImpossibleCodePoints) {
  std::string out;
  for (char32_t c : {U'\0', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
    append_utf8(out, c);
  }
  EXPECT_EQ(out, std::string("\0\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", 20));
  out.clear();
  append_utf8(out, 0xD800);
  append_utf8(out, 0xDFFF);
  append_utf8(out, 0x110000);
  EXPECT_EQ(out, R R R);
}

}  // namespace
}  // namespace harnwick

namespace harnwick {
namespace {

TEST(Utf8, PrefixCountsCodePointsAndNeverSplitsOne) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string want;
  };
  const Case cases[] = {
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 10, "abc"},
      {"", 3, ""},
      {"abc", 0, ""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xBB!", 3, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xBB"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xBB!", 2, "\xC3\xA9\xE2\x82\xAC"},
      {"a\xF0\x9F\x93\xBB", 1, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(utf8_prefix(c.text, c.max), c.want);
  }
}

}  // namespace
}  // namespace harnwick
