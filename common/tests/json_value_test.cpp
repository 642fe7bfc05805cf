/*
 * Tests JsonValue::parse. It covers how numbers are sorted into unsigned, signed and floating
 * kinds, key order and merging in objects, the nesting limit, and the exact text and line/column
 * of each syntax error. Most checks go through two helpers: one expects success and returns the
 * value, the other turns the result into the error text or "OK". The last test drives JsonCursor,
 * which steps through records, skips nested values and keeps its first fault.
 */
#include "common/json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "common/json_reader.h"

namespace harnwick {
namespace {

// EXPECT_TRUE is not fatal, so a failed parse returns a default JsonValue and the caller's later
// checks report the mismatch.
JsonValue parse_ok(std::string_view text) {
  Result<JsonValue> r = JsonValue::parse(text);
  EXPECT_TRUE(r.ok()) << text << " -> " << (r.ok() ? "" : r.error());
  return r.ok() ? r.value() : JsonValue();
}

// Returns "OK" on success, so one EXPECT_EQ covers both the passing and the failing cases.
std::string parse_error(std::string_view text) {
  Result<JsonValue> r = JsonValue::parse(text);
  return r.ok() ? std::string("OK") : r.error();
}

TEST(JsonValueParse, NumberKinds) {
  struct NumberCase {
    const char* text;
    JsonValue::Kind kind;
    std::string found;
  };
  // Kind follows range. Non-negative integers up to 2^64-1 are Unsigned, negative ones down to
  // -2^63 are Signed, and anything past either end, anything with a fraction or exponent, and "-0"
  // are Float. For example, 18446744073709551616 is 2^64, one past the unsigned range, so it
  // becomes Float.
  const NumberCase cases[] = {
      {"0", JsonValue::Kind::Unsigned, "integer `0`"},
      {"18446744073709551615", JsonValue::Kind::Unsigned, "integer `18446744073709551615`"},
      {"18446744073709551616", JsonValue::Kind::Float, "floating point `1.8446744073709552e+19`"},
      {"-1", JsonValue::Kind::Signed, "integer `-1`"},
      {"-9223372036854775808", JsonValue::Kind::Signed, "integer `-9223372036854775808`"},
      {"-9223372036854775809", JsonValue::Kind::Float, "floating point `-9.223372036854776e+18`"},
      {"-0", JsonValue::Kind::Float, "floating point `-0.0`"},
      {"22.0", JsonValue::Kind::Float, "floating point `22.0`"},
      {"2.5E-7", JsonValue::Kind::Float, "floating point `2.5e-7`"},
      {"1e2", JsonValue::Kind::Float, "floating point `100.0`"},
      {"0.1", JsonValue::Kind::Float, "floating point `0.1`"},
      {"1e-400", JsonValue::Kind::Float, "floating point `0.0`"},
      {"-1e-400", JsonValue::Kind::Float, "floating point `-0.0`"},
      {"-0.0", JsonValue::Kind::Float, "floating point `-0.0`"},
      // Plain notation while the first digit's exponent is from -5 to 15, a whole number with ".0".
      {"1e15", JsonValue::Kind::Float, "floating point `1000000000000000.0`"},
      {"1e16", JsonValue::Kind::Float, "floating point `1e+16`"},
      {"123456789012345678901", JsonValue::Kind::Float, "floating point `1.2345678901234568e+20`"},
      {"0.00001", JsonValue::Kind::Float, "floating point `0.00001`"},
      {"0.000001", JsonValue::Kind::Float, "floating point `1e-6`"},
      {"12345678.9", JsonValue::Kind::Float, "floating point `12345678.9`"},
  };
  for (const NumberCase& c : cases) {
    JsonValue v = parse_ok(c.text);
    EXPECT_EQ(v.kind(), c.kind) << c.text;
    EXPECT_EQ(json_found_text(v), c.found) << c.text;
  }
  EXPECT_EQ(parse_ok("-9223372036854775808").as_signed(), std::numeric_limits<std::int64_t>::min());
  // "-0" must keep its sign, and only the Float kind can hold negative zero.
  EXPECT_TRUE(std::signbit(parse_ok("-0").as_float()));
  EXPECT_EQ(parse_ok("0.30000000000000004").as_float(), 0.30000000000000004);
  // Overflow to infinity is an error, reported at the number's last character ("1e309" is 5
  // characters, so column 5). Underflow such as 1e-400 is accepted as zero.
  EXPECT_EQ(parse_error("1e309"), "number out of range at line 1 column 5");
  EXPECT_EQ(parse_error("-1.5e99999"), "number out of range at line 1 column 10");
}

TEST(JsonValueParse, StructureAndFoundTexts) {
  // Object members keep their order in the text ("b" before "a"), and find returns nullptr for an
  // absent key.
  JsonValue v = parse_ok(R"( {"b": [true, false, null, "x"], "a": {"n": -3}} )");
  ASSERT_EQ(v.kind(), JsonValue::Kind::Object);
  ASSERT_EQ(v.as_object().size(), 2u);
  EXPECT_EQ(v.as_object()[0].first, "b");
  EXPECT_EQ(v.as_object()[1].first, "a");
  const JsonValue* b = v.find("b");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->as_array().size(), 4u);
  EXPECT_EQ(json_found_text(b->as_array()[0]), "boolean `true`");
  EXPECT_EQ(json_found_text(b->as_array()[1]), "boolean `false`");
  EXPECT_EQ(json_found_text(b->as_array()[2]), "null");
  EXPECT_EQ(json_found_text(b->as_array()[3]), "string \"x\"");
  // Containers are described only by kind, "sequence" or "map", without their contents.
  EXPECT_EQ(json_found_text(*b), "sequence");
  EXPECT_EQ(json_found_text(*v.find("a")), "map");
  EXPECT_EQ(v.find("a")->find("n")->as_signed(), -3);
  EXPECT_EQ(v.find("c"), nullptr);
  EXPECT_EQ(parse_ok("[]"), JsonValue::array());
  EXPECT_EQ(parse_ok("{}"), JsonValue::object());
}

TEST(JsonValueParse, RepeatedKeysKeepFirstPlaceAndLastValue) {
  // A repeated key stays where it first appeared but takes its last value. Here "a" stays at index
  // 0 and holds {"x":5}.
  JsonValue v = parse_ok(R"({"a": 1, "b": 2, "a": 3, "c": 4, "a": {"x": 5}})");
  const JsonValue::Object& o = v.as_object();
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o[0].first, "a");
  EXPECT_EQ(o[0].second, JsonValue::object({{"x", JsonValue::unsigned_integer(5)}}));
  EXPECT_EQ(o[1].first, "b");
  EXPECT_EQ(o[2].first, "c");
  // Large objects merge the same way (they use an index).
  std::string text = "{";
  // Keys k0..k99, then k7 and k99 again, then "new". That makes 101 distinct keys, with k7 keeping
  // index 7 and "new" landing at index 100.
  for (int i = 0; i < 100; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"k7\":\"last\",\"k99\":null,\"new\":true}";
  JsonValue big = parse_ok(text);
  ASSERT_EQ(big.as_object().size(), 101u);
  EXPECT_EQ(big.as_object()[7].second, JsonValue::string("last"));
  EXPECT_TRUE(big.as_object()[99].second.is_null());
  EXPECT_EQ(big.as_object()[100].first, "new");
}

TEST(JsonValueParse, DepthBudgetAtItsBoundary) {
  // 127 nested arrays parse; the 128th opening bracket exceeds the limit and is reported at column
  // 128.
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_EQ(parse_error(ok), "OK");
  std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(parse_error(deep), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  // Each "{"a":" is 5 characters, so 127 of them fill columns 1..635 and the 128th '{' sits at
  // column 636.
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  EXPECT_EQ(parse_error(objects), "recursion limit exceeded at line 1 column 636");
  // A megabyte of '[' stops at the budget without growing the stack.
  EXPECT_EQ(parse_error(std::string(1 << 20, '[')), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonValueParse, SyntaxFaultsAndPositions) {
  struct FaultCase {
    const char* text;
    const char* expected;
  };
  // Columns start at 1 and the line count follows '\n'. An EOF error points at the last character
  // read, which gives column 0 for empty input and column 6 for the 6-character "{"a":1". A
  // leading byte-order mark is not skipped, so it fails as an unexpected value at column 1.
  const FaultCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
      {"[1,\n 2,\n 3", "EOF while parsing a list at line 3 column 2"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"[falze]", "expected ident at line 1 column 5"},
      {"[.5]", "expected value at line 1 column 2"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"[-x]", "invalid number at line 1 column 3"},
      {"[00]", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[1e]", "invalid number at line 1 column 4"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"\"a\x1f\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,2}", "key must be a string at line 1 column 8"},
      {"\"\\uDFFF\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800\\uD800\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\uD800", "EOF while parsing a string at line 1 column 7"},
      {"[] 1", "trailing characters at line 1 column 4"},
  };
  for (const FaultCase& c : cases) EXPECT_EQ(parse_error(c.text), c.expected) << c.text;
  // A surrogate pair is one code point.
  EXPECT_EQ(parse_ok("\"\\uD83D\\uDE00\""), JsonValue::string("\xF0\x9F\x98\x80"));
}

TEST(JsonCursorSkip, SkipsAnyValueAndKeepsTheFirstFault) {
  // The string "s\"]" holds an escaped quote and a bracket that skip_value must treat as text, not
  // as the end of the array.
  JsonCursor c(R"({"a": [1, {"b": [null, true, "s\"]"]}], "c": 2})");
  ASSERT_EQ(c.begin_record("struct X"), JsonCursor::Form::Object);
  std::string key;
  ASSERT_EQ(c.next_key(key), JsonCursor::Step::Item);
  EXPECT_EQ(key, "a");
  ASSERT_TRUE(c.skip_value());
  ASSERT_EQ(c.next_key(key), JsonCursor::Step::Item);
  EXPECT_EQ(key, "c");
  std::uint64_t n = 0;
  ASSERT_TRUE(c.read_unsigned(5, "u8", n));
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(c.next_key(key), JsonCursor::Step::End);
  EXPECT_TRUE(c.finish());

  // After a fault every call fails and the first fault stays.
  JsonCursor bad("[x] ]");
  // The stray 'x' at column 2 is the first fault. Later calls, including fail("other"), return
  // false and leave that text in place.
  ASSERT_EQ(bad.begin_record("struct X"), JsonCursor::Form::Array);
  ASSERT_EQ(bad.next_element(), JsonCursor::Step::Item);
  EXPECT_FALSE(bad.skip_value());
  EXPECT_FALSE(bad.finish());
  EXPECT_FALSE(bad.fail("other"));
  EXPECT_EQ(bad.error().text(), "expected value at line 1 column 2");
}

}  // namespace
}  // namespace harnwick
