/*
 * Tests JSON output. It checks the string escaper on its own, then JsonWriter's chained builder in
 * compact and pretty layouts. The writer adds commas, colons and indentation between the values it
 * is given; it writes null for NaN, infinity and empty optionals, and inserts raw text as it is.
 * The last test shows that closing with nothing open writes nothing and that nesting has no small
 * depth limit.
 */
#include "common/json_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace harnwick {
namespace {

// Wraps append_json_string so each case compares a whole quoted result.
std::string json_string(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

TEST(JsonString, EscapesExactlyTheRequiredCharacters) {
  EXPECT_EQ(json_string(""), "\"\"");
  EXPECT_EQ(json_string("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(json_string("\b\t\n\f\r"), R"("\b\t\n\f\r")");
  EXPECT_EQ(json_string(std::string_view("\0\x01\x0b\x1b\x1f", 5)), R"("\u0000\u0001\u000b\u001b\u001f")");
  // Slash, DEL and non-ASCII text are written as they are.
  EXPECT_EQ(json_string("/\x7F\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xBB\xE2\x80\xA8"),
            "\"/\x7F\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xBB\xE2\x80\xA8\"");
  // A message with a quote, a backslash, a tab, ESC and an accented letter.
  EXPECT_EQ(json_string("say \"hi\" \\ \tnow\x1b caf\xC3\xA9"),
            "\"say \\\"hi\\\" \\\\ \\tnow\\u001b caf\xC3\xA9\"");
}

TEST(JsonString, InvalidUtf8BecomesReplacementCharacter) {
  // A lone 0xFF and a two-byte lead cut off by the end of input each become one replacement
  // sequence.
  EXPECT_EQ(json_string("a\xFF" "b\xC3"), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
  // A broken three-byte sequence (two bytes read) gives one replacement, and the quote after it is
  // still escaped.
  EXPECT_EQ(json_string("\xE2\x82\"x"), "\"\xEF\xBF\xBD\\\"x\"");
  EXPECT_EQ(json_string("\xEF\xBF\xBD"), "\"\xEF\xBF\xBD\"");
}

// 47.2f is written with its shortest single-precision digits rather than its double expansion,
// 1e16 takes exponent form, and each empty optional writes null.
TEST(JsonWriter, CompactRecordWithEveryKindOfValue) {
  JsonWriter w;
  w.begin_object()
      .key("s").string("x")
      .key("n").null()
      .key("t").boolean(true)
      .key("f").boolean(false)
      .key("i").integer(-47)
      .key("imin").integer(std::numeric_limits<std::int64_t>::min())
      .key("u").unsigned_integer(std::numeric_limits<std::uint64_t>::max())
      .key("f32").float32(47.2f)
      .key("f64").float64(869.525)
      .key("nan").float32(std::numeric_limits<float>::quiet_NaN())
      .key("inf").float64(std::numeric_limits<double>::infinity())
      .key("a").begin_array().integer(-47).integer(-47).integer(-47).end_array()
      .key("e").begin_array().end_array()
      .key("o").begin_object().end_object()
      .key("r").raw("{\"k\":1}")
      .key("os").optional_string(std::nullopt)
      .key("os2").optional_string(std::string("v"))
      .key("oi").optional_integer(std::nullopt)
      .key("oi2").optional_integer(5)
      .key("of").optional_float32(std::nullopt)
      .key("of2").optional_float32(0.1f)
      .key("od").optional_float64(1e16)
      .key("ob").optional_boolean(false)
      .key("ob2").optional_boolean(std::nullopt)
      .end_object();
  EXPECT_EQ(w.str(),
            R"({"s":"x","n":null,"t":true,"f":false,"i":-47,"imin":-9223372036854775808,)"
            R"("u":18446744073709551615,"f32":47.2,"f64":869.525,"nan":null,"inf":null,)"
            R"("a":[-47,-47,-47],"e":[],"o":{},"r":{"k":1},"os":null,"os2":"v","oi":null,)"
            R"("oi2":5,"of":null,"of2":0.1,"od":1e+16,"ob":false,"ob2":null})");
}

TEST(JsonWriter, CompactArraysOfRecordsAndTopLevelValues) {
  JsonWriter w;
  // The writer inserts the commas between siblings itself, including between objects and raw
  // values.
  w.begin_array().begin_object().key("a").integer(1).end_object().begin_object().end_object()
      .raw("2").string("3").end_array();
  EXPECT_EQ(w.str(), R"([{"a":1},{},2,"3"])");
  JsonWriter v;
  // A single scalar with no container around it is a whole document.
  v.string("top");
  EXPECT_EQ(v.take(), "\"top\"");
}

TEST(JsonWriter, PrettyLayoutIndentsByTwoAndEndsWithoutLineFeed) {
  // Pretty layout indents two spaces per level, writes ": " after keys, keeps empty containers as
  // [] and {} on one line, and adds no final line feed.
  JsonWriter w(JsonWriter::Layout::Pretty);
  w.begin_object()
      .key("keyPath").null()
      .key("empty").begin_array().end_array()
      .key("list").begin_array()
          .begin_object().key("id").string("a").key("source").begin_object()
              .key("kind").string("udp").key("port").integer(2237).end_object()
          .end_object()
          .integer(3)
      .end_array()
      .key("emptyObject").begin_object().end_object()
      .key("last").boolean(true)
      .end_object();
  EXPECT_EQ(w.str(),
            "{\n"
            "  \"keyPath\": null,\n"
            "  \"empty\": [],\n"
            "  \"list\": [\n"
            "    {\n"
            "      \"id\": \"a\",\n"
            "      \"source\": {\n"
            "        \"kind\": \"udp\",\n"
            "        \"port\": 2237\n"
            "      }\n"
            "    },\n"
            "    3\n"
            "  ],\n"
            "  \"emptyObject\": {},\n"
            "  \"last\": true\n"
            "}");
}

TEST(JsonWriter, UnbalancedCloseIsIgnoredAndDeepNestingWorks) {
  JsonWriter w;
  w.end_object().end_array();
  EXPECT_EQ(w.str(), "");  // nothing was open: nothing is written
  JsonWriter deep;
  // 1000 levels are written in full; the writer has no limit like the parser's 128.
  for (int i = 0; i < 1000; ++i) deep.begin_array();
  for (int i = 0; i < 1000; ++i) deep.end_array();
  EXPECT_EQ(deep.str(), std::string(1000, '[') + std::string(1000, ']'));
}

}  // namespace
}  // namespace harnwick
