/*
 * Tests read_settings_json against exact outcomes: each reported fault with its message and line
 * and column, the nesting budget at its boundary, defaults and positional array forms, skipped
 * unknown keys, radio source forms and string escapes. A final round trip checks that text
 * produced by settings_json_text reads back to the Settings that produced it. The helpers outcome
 * and read_ok reduce a read either to one comparable string or to the Settings itself. Most
 * expected columns follow from byte counts of the input, so editing an input string means
 * recounting its expected position.
 */
#include "settings/settings_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_writer.h"

namespace harnwick {
namespace {

// Folds success and failure into one string, so a fault case is checked by a single equality on
// its message.
std::string outcome(std::string_view text) {
  Result<Settings> r = read_settings_json(text);
  return r.ok() ? std::string("OK") : r.error();
}

// Records a failure with the input and its message, then returns default Settings so the caller's
// later checks still run.
Settings read_ok(std::string_view text) {
  Result<Settings> r = read_settings_json(text);
  EXPECT_TRUE(r.ok()) << text << " -> " << (r.ok() ? "" : r.error());
  return r.ok() ? r.value() : Settings{};
}

// One fault-table row: the label shown on failure, the input text and the expected outcome string.
struct Case {
  const char* name;
  std::string text;
  std::string expected;
};

// Every fault the reader can report, with the position where it stops. The position is the
// line and 1-based column of the last byte examined (0 when nothing was examined on the line).
const std::vector<Case> kFaults = {
    // The fixed positions: empty text and a byte-order mark.
    {"empty", "", "EOF while parsing a value at line 1 column 0"},
    {"white space only", " \n\t ", "EOF while parsing a value at line 2 column 2"},
    {"byte-order mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
    // Trailing text.
    {"two objects", "{}\n{}", "trailing characters at line 2 column 1"},
    {"word after value", "{} x", "trailing characters at line 1 column 4"},
    {"array form too long", R"({"udp":["192.168.1.20",2237,1]})", "trailing characters at line 1 column 29"},
    {"settings array too long", "[null,false,[],[],null,null,null,null,null,0]",
     "trailing characters at line 1 column 44"},
    {"trailing comma in object", R"({"demo":true,})", "trailing comma at line 1 column 14"},
    {"trailing comma in list", R"({"hotspots":[["a","b","c"],]})", "trailing comma at line 1 column 28"},
    {"trailing comma after array form", R"({"hotspots":[["a","b","c",]]})", "trailing comma at line 1 column 27"},
    {"trailing comma after full array form", R"({"qrz":["u","p",]})", "trailing comma at line 1 column 17"},
    {"trailing comma in skipped array", R"({"x":[1,]})", "trailing comma at line 1 column 9"},
    {"trailing comma in skipped object", R"({"x":{"a":1,}})", "trailing comma at line 1 column 13"},
    // Wrong types.
    {"null", "null", "invalid type: null, expected struct Settings at line 1 column 4"},
    {"boolean", " true", "invalid type: boolean `true`, expected struct Settings at line 1 column 5"},
    {"string", R"("a\"b\\c\n")",
     R"(invalid type: string "a\"b\\c\n", expected struct Settings at line 1 column 11)"},
    {"demo as integer", R"({"demo":1})", "invalid type: integer `1`, expected a boolean at line 1 column 9"},
    {"keyPath as array", R"({"keyPath":[]})", "invalid type: sequence, expected a string at line 1 column 12"},
    {"hotspots as map", R"({"hotspots":{}})", "invalid type: map, expected a sequence at line 1 column 13"},
    {"hotspot as number", R"({"hotspots":[-5]})",
     "invalid type: integer `-5`, expected struct HotspotConfig at line 1 column 15"},
    {"radio as boolean", R"({"radios":[true]})",
     "invalid type: boolean `true`, expected struct RadioConfig at line 1 column 15"},
    {"qrz as boolean", R"({"qrz":false})", "invalid type: boolean `false`, expected struct QrzCreds at line 1 column 12"},
    {"udp as number", R"({"udp":5})", "invalid type: integer `5`, expected struct UdpConfig at line 1 column 8"},
    {"meshcore as fraction", R"({"meshcore":-1.5})",
     "invalid type: floating point `-1.5`, expected struct MeshConfig at line 1 column 16"},
    {"ftm400 as string", R"({"ftm400":"COM3"})",
     R"(invalid type: string "COM3", expected struct FtmConfig at line 1 column 16)"},
    {"name null", R"({"hotspots":[{"id":"a","name":null,"host":"h"}]})",
     "invalid type: null, expected a string at line 1 column 34"},
    {"port as string", R"({"hotspots":[{"id":"a","name":"A","host":"h","port":"22"}]})",
     R"(invalid type: string "22", expected u16 at line 1 column 56)"},
    {"port as fraction", R"({"hotspots":[{"id":"a","name":"A","host":"h","port":22.0}]})",
     "invalid type: floating point `22.0`, expected u16 at line 1 column 56"},
    {"port -0", R"({"hotspots":[{"id":"a","name":"A","host":"h","port":-0}]})",
     "invalid type: floating point `-0.0`, expected u16 at line 1 column 54"},
    {"port beyond 64 bits", R"({"udp":{"port":18446744073709551616}})",
     "invalid type: floating point `1.8446744073709552e+19`, expected u16 at line 1 column 35"},
    {"port below i64", R"({"udp":{"port":-9223372036854775809}})",
     "invalid type: floating point `-9.223372036854776e+18`, expected u16 at line 1 column 35"},
    {"port with exponent", R"({"udp":{"port":1e3}})",
     "invalid type: floating point `1000.0`, expected u16 at line 1 column 18"},
    {"enabled as string", R"({"radios":[{"name":"r","source":["udp",1],"enabled":"yes"}]})",
     R"(invalid type: string "yes", expected a boolean at line 1 column 57)"},
    {"source as string", R"({"radios":[{"name":"r","source":"udp"}]})",
     R"(invalid type: string "udp", expected internally tagged enum RadioSourceConfig at line 1 column 37)"},
    {"kind as integer", R"({"radios":[{"name":"r","source":{"kind":1,"rig":1}}]})",
     "invalid type: integer `1`, expected variant identifier at line 1 column 41"},
    {"rig as string", R"({"radios":[{"name":"r","source":{"rig":"1","kind":"omnirig"}}]})",
     R"(invalid type: string "1", expected u8 at line 1 column 60)"},
    {"control characters in found string", "{\"keyPath\":\"\\u0001\\u007f\\t\\u0000\"}",
     "{\"keyPath\":\"\\u0001\\u007f\\t\\u0000\"}"},  // placeholder replaced below
    // Faults in the members held beside a source's tag are found when the source ends, and are
    // reported at its closing bracket.
    // Ranges.
    {"port 65536", R"({"hotspots":[{"id":"a","name":"A","host":"h","port":65536}]})",
     "invalid value: integer `65536`, expected u16 at line 1 column 57"},
    {"port -1", R"({"udp":{"port":-1}})", "invalid value: integer `-1`, expected u16 at line 1 column 17"},
    {"rig 300", R"({"radios":[{"name":"r","source":{"kind":"omnirig","rig":300}}]})",
     "invalid value: integer `300`, expected u8 at line 1 column 60"},
    {"rig -1", R"({"radios":[{"name":"r","source":["omnirig",-1]}]})",
     "invalid value: integer `-1`, expected u8 at line 1 column 46"},
    {"baud beyond u32", R"({"ftm400":{"port":"COM3","baud":4294967296}})",
     "invalid value: integer `4294967296`, expected u32 at line 1 column 42"},
    {"i64 minimum", R"({"udp":{"port":-9223372036854775808}})",
     "invalid value: integer `-9223372036854775808`, expected u16 at line 1 column 35"},
    // Missing, duplicate, length.
    {"hotspot without id", R"({"hotspots":[{"name":"A"}]})", "missing field `id` at line 1 column 25"},
    {"hotspot without name and host", R"({"hotspots":[{"id":"a"}]})", "missing field `name` at line 1 column 23"},
    {"radio without name or source", R"({"radios":[{"id":"r"}]})", "missing field `name` at line 1 column 21"},
    {"radio without source", R"({"radios":[{"name":"r"}]})", "missing field `source` at line 1 column 23"},
    {"udp without port", R"({"udp":{"host":"h"}})", "missing field `port` at line 1 column 19"},
    {"qrz without password", R"({"qrz":{"username":"u"}})", "missing field `password` at line 1 column 23"},
    {"mesh without host", R"({"meshcore":{"port":1}})", "missing field `host` at line 1 column 22"},
    {"ftm without port", R"({"ftm400":{"baud":1}})", "missing field `port` at line 1 column 20"},
    {"source without kind", R"({"radios":[{"name":"r","source":{"port":2237}}]})",
     "missing field `kind` at line 1 column 45"},
    {"source without port", R"({"radios":[{"name":"r","source":{"kind":"udp"}}]})",
     "missing field `port` at line 1 column 46"},
    {"empty source array", R"({"radios":[{"name":"r","source":[]}]})", "missing field `kind` at line 1 column 34"},
    {"duplicate demo", R"({"demo":true,"demo":false})", "duplicate field `demo` at line 1 column 19"},
    {"duplicate keyPath after null", "{\"keyPath\": null,\n \"keyPath\": \"x\"}",
     "duplicate field `keyPath` at line 2 column 10"},
    {"duplicate checked before value", R"({"demo":true,"demo")", "duplicate field `demo` at line 1 column 19"},
    {"duplicate kind", R"({"radios":[{"name":"r","source":{"kind":"udp","kind":"udp"}}]})",
     "duplicate field `kind` at line 1 column 52"},
    {"duplicate held port", R"({"radios":[{"name":"r","source":{"kind":"udp","port":1,"port":2}}]})",
     "duplicate field `port` at line 1 column 64"},
    {"udp []", R"({"udp":[]})", "invalid length 1, expected struct UdpConfig with 2 elements at line 1 column 9"},
    {"udp one element", R"({"udp":["192.168.1.20"]})",
     "invalid length 1, expected struct UdpConfig with 2 elements at line 1 column 23"},
    {"hotspot two elements", R"({"hotspots":[["a","b"]]})",
     "invalid length 2, expected struct HotspotConfig with 6 elements at line 1 column 22"},
    {"radio empty array", R"({"radios":[[]]})",
     "invalid length 1, expected struct RadioConfig with 4 elements at line 1 column 13"},
    {"radio two elements", R"({"radios":[["","r"]]})",
     "invalid length 2, expected struct RadioConfig with 4 elements at line 1 column 19"},
    {"qrz one element", R"({"qrz":["u"]})", "invalid length 1, expected struct QrzCreds with 2 elements at line 1 column 12"},
    {"mesh empty array", R"({"meshcore":[]})", "invalid length 0, expected struct MeshConfig with 3 elements at line 1 column 14"},
    {"ftm empty array", R"({"ftm400":[]})", "invalid length 0, expected struct FtmConfig with 2 elements at line 1 column 12"},
    {"omnirig tag alone", R"({"radios":[{"name":"r","source":["omnirig"]}]})",
     "invalid length 0, expected struct variant RadioSourceConfig::Omnirig with 1 element at line 1 column 43"},
    {"udp tag alone", R"({"radios":[{"name":"r","source":["udp"]}]})",
     "invalid length 0, expected struct variant RadioSourceConfig::Udp with 1 element at line 1 column 39"},
    {"source with two values", R"({"radios":[{"name":"r","source":["omnirig",1,2]}]})",
     "invalid length 2, expected 1 element in sequence at line 1 column 47"},
    // Variants.
    {"upper-case kind", R"({"radios":[{"name":"r","source":{"kind":"UDP","port":2237}}]})",
     "unknown variant `UDP`, expected `omnirig` or `udp` at line 1 column 45"},
    {"unknown kind in array", R"({"radios":[{"name":"r","source":["serial",1]}]})",
     "unknown variant `serial`, expected `omnirig` or `udp` at line 1 column 41"},
    // Nesting.
    {"recursion in held member", "", ""},  // filled below
    // Syntax.
    {"EOF in list", R"({"hotspots":[)", "EOF while parsing a list at line 1 column 13"},
    {"EOF in list after element", R"({"hotspots":[["a","b","c"])", "EOF while parsing a list at line 1 column 26"},
    {"EOF in object", "{", "EOF while parsing an object at line 1 column 1"},
    {"EOF in object after member", R"({"demo":true )", "EOF while parsing an object at line 1 column 13"},
    {"EOF before colon", R"({"demo")", "EOF while parsing an object at line 1 column 7"},
    {"EOF in string", R"({"keyPath":"C:\)", "EOF while parsing a string at line 1 column 15"},
    {"EOF in key", R"({"ke)", "EOF while parsing a string at line 1 column 4"},
    {"EOF in hex escape", R"({"keyPath":"\u12)", "EOF while parsing a string at line 1 column 16"},
    {"EOF after colon", R"({"demo":)", "EOF while parsing a value at line 1 column 8"},
    {"EOF after comma in list", R"({"x":[1,)", "EOF while parsing a value at line 1 column 8"},
    {"EOF in literal", R"({"demo":tr)", "EOF while parsing a value at line 1 column 10"},
    {"EOF after point", R"({"x":1.)", "EOF while parsing a value at line 1 column 7"},
    {"missing colon", R"({"demo" true})", "expected `:` at line 1 column 9"},
    {"missing comma in list", R"({"hotspots":[["a","b","c"] ["d","e","f"]]})",
     "expected `,` or `]` at line 1 column 28"},
    {"missing comma in skipped list", R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
    {"missing comma in object", R"({"demo":true "x":1})", "expected `,` or `}` at line 1 column 14"},
    {"missing comma in skipped object", R"({"x":{"a":1 "b":2}})", "expected `,` or `}` at line 1 column 13"},
    {"bad literal", R"({"demo":tru})", "expected ident at line 1 column 12"},
    {"bad literal in skipped value", R"({"x":nul1})", "expected ident at line 1 column 9"},
    {"stray character", R"({"demo":@})", "expected value at line 1 column 9"},
    {"stray character in skipped value", R"({"x":[1,@]})", "expected value at line 1 column 9"},
    {"comma first in list", R"({"hotspots":[,]})", "expected value at line 1 column 14"},
    {"invalid escape", R"({"keyPath":"a\q"})", "invalid escape at line 1 column 15"},
    {"invalid hex escape", R"({"keyPath":"\u12G4"})", "invalid escape at line 1 column 18"},
    {"invalid escape in skipped key", R"({"\x":1})", "invalid escape at line 1 column 4"},
    {"leading zero", R"({"x":01})", "invalid number at line 1 column 7"},
    {"minus without digits", R"({"udp":{"port":-a}})", "invalid number at line 1 column 17"},
    {"point without digits", R"({"x":1.e5})", "invalid number at line 1 column 8"},
    {"exponent without digits", R"({"x":1e+})", "invalid number at line 1 column 9"},
    {"number out of range", R"({"udp":{"port":1e999}})", "number out of range at line 1 column 20"},
    {"number out of range held", R"({"radios":[{"name":"r","source":{"kind":"udp","x":-1e400}}]})",
     "number out of range at line 1 column 56"},
    {"invalid UTF-8 in string", "{\"keyPath\":\"a\xFF\"}", "invalid unicode code point at line 1 column 15"},
    {"invalid UTF-8 in key", "{\"\xC3\":1}", "invalid unicode code point at line 1 column 4"},
    {"raw tab in string", "{\"keyPath\":\"a\tb\"}",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 14"},
    {"raw line feed in string", "{\"keyPath\":\"a\nb\"}",
     "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
    {"key not a string", R"({1:2})", "key must be a string at line 1 column 2"},
    {"key not a string in skipped object", R"({"x":{1:2}})", "key must be a string at line 1 column 7"},
    {"lone trailing surrogate", R"({"keyPath":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 18"},
    {"leading surrogate then other escape", R"({"keyPath":"\ud800\u0041"})",
     "lone leading surrogate in hex escape at line 1 column 24"},
    {"leading surrogate then text", R"({"keyPath":"\ud800x"})",
     "unexpected end of hex escape at line 1 column 19"},
    {"leading surrogate then other escape kind", R"({"keyPath":"\ud800\n"})",
     "unexpected end of hex escape at line 1 column 20"},
};

TEST(SettingsReaderFaults, EveryFaultWithItsPosition) {
  // Each Case is copied, so the two rows patched below can change their text and expectation
  // without touching the const table.
  for (Case c : kFaults) {
    if (std::string(c.name) == "control characters in found string") {
      c.text = R"("\u0001\u007f\t\u0000)" "\xC2\x85\xC3\xA9\"";
      c.expected = "invalid type: string \"\\u{1}\\u{7f}\\t\\0\\u{85}\xC3\xA9\", expected struct Settings at line 1 column 26";
    }
    if (std::string(c.name) == "recursion in held member") {
      // Settings, radios, the radio and its source are 4 levels; 124 more reach the budget.
      c.text = R"({"radios":[{"name":"r","source":{"kind":"udp","port":1,"x":)" + std::string(124, '[');
      // The head before the brackets is 59 bytes, so the 124th '[' is byte 183, where the limit
      // trips.
      c.expected = "recursion limit exceeded at line 1 column 183";
    }
    // The case name is streamed so a failing row can be identified within the loop.
    EXPECT_EQ(outcome(c.text), c.expected) << c.name;
  }
}

TEST(SettingsReaderNesting, BudgetOf128AtItsBoundary) {
  // 59 bytes, opening the settings object, the radios list, the radio and its source.
  const std::string head = R"({"radios":[{"name":"r","source":{"kind":"udp","port":1,"x":)";
  // 4 levels open; 123 more make 127 open containers, which is allowed.
  std::string ok = head + std::string(123, '[') + std::string(123, ']') + "}}]}";
  // 123 brackets leave 127 containers open, one under the budget, so the read succeeds.
  Settings s = read_ok(ok);
  ASSERT_EQ(s.radios.size(), 1u);
  // The held member "x" holds only nested arrays and is dropped, leaving the udp source with port
  // 1.
  EXPECT_EQ(s.radios[0].source, RadioSourceConfig::udp(1));
  std::string deep = head + std::string(124, '[') + std::string(124, ']') + "}}]}";
  // One more bracket reaches 128 and fails at byte 59 + 124 = 183.
  EXPECT_EQ(outcome(deep), "recursion limit exceeded at line 1 column 183");
  // The array form of a source holds its extra elements too.
  std::string arr = R"({"radios":[{"name":"r","source":["udp",1,)" + std::string(124, '[') +
                    std::string(124, ']') + "]}]}";
  // The array-form head is 41 bytes, so the 124th '[' sits at column 165.
  EXPECT_EQ(outcome(arr), "recursion limit exceeded at line 1 column 165");
}

TEST(SettingsReaderNesting, UnrecognisedValuesAreSkippedWithoutBudgetOrRecursion) {
  // A megabyte of '[' under an unknown key: an EOF fault, not a crash.
  std::string open = "{\"x\":" + std::string(1 << 20, '[');
  // The text is one line and the last byte examined is the final '[', so the column equals the
  // text length of 5 + 1048576.
  EXPECT_EQ(outcome(open), "EOF while parsing a list at line 1 column " + std::to_string(open.size()));
  // Deep but well-formed: skipped, the rest is read.
  std::string deep = "{\"x\":" + std::string(200000, '[') + std::string(200000, ']') + ",\"demo\":true}";
  // 200000 levels are skipped and reading then goes on to the demo member after them.
  EXPECT_TRUE(read_ok(deep).demo);
  std::string deep_obj;
  for (int i = 0; i < 100000; ++i) deep_obj += "{\"a\":";
  deep_obj += "1" + std::string(100000, '}');
  // Objects are skipped the same way, 100000 levels deep.
  EXPECT_EQ(outcome("{\"y\":" + deep_obj + "}"), "OK");
  // Only the members held beside a source's tag count towards the budget: unknown members of a
  // hotspot or of a radio itself are skipped like any other.
  const std::string nest = std::string(300, '[') + std::string(300, ']');
  // 300 levels is well past the 128 budget, yet both records read, with "x" dropped and the named
  // fields kept.
  Settings s = read_ok(R"({"hotspots":[{"id":"a","x":)" + nest + R"(,"name":"A","host":"h"}],)" +
                       R"("radios":[{"name":"r","x":)" + nest + R"(,"source":["udp",1]}]})");
  ASSERT_EQ(s.hotspots.size(), 1u);
  ASSERT_EQ(s.radios.size(), 1u);
  EXPECT_EQ(s.radios[0].source, RadioSourceConfig::udp(1));
}

TEST(SettingsReaderRecords, DefaultsAndForms) {
  // An empty object and an empty array both give default Settings, since each field left off takes
  // its default.
  EXPECT_EQ(read_ok("{}"), Settings{});
  EXPECT_EQ(read_ok("[]"), Settings{});
  // White space including carriage returns may surround and fill the object.
  EXPECT_EQ(read_ok(" \r\n\t{ }\n \n"), Settings{});

  Settings s = read_ok(R"({"hotspots": [{"id": "a", "name": "A", "host": "192.168.1.50"}]})");
  ASSERT_EQ(s.hotspots.size(), 1u);
  // Only id, name and host are required; user defaults to "pi-star", port to absent and enabled to
  // true.
  EXPECT_EQ(s.hotspots[0], (HotspotConfig{"a", "A", "192.168.1.50", "pi-star", std::nullopt, true}));

  // port null, missing and 0.
  s = read_ok(R"({"hotspots": [{"id":"a","name":"A","host":"h","port":null},
                                {"id":"b","name":"B","host":"h","port":0,"enabled":false,"user":"pi"}]})");
  ASSERT_EQ(s.hotspots.size(), 2u);
  // A null port reads as absent.
  EXPECT_EQ(s.hotspots[0].port, std::nullopt);
  // Port 0 is kept as a present value rather than read as absent.
  EXPECT_EQ(s.hotspots[1], (HotspotConfig{"b", "B", "h", "pi", std::uint16_t{0}, false}));

  // Array forms: short arrays take the defaults of the fields left off.
  s = read_ok(R"([null, true, [["a","A","h"], ["b","B","h","u",22,false]],
                  [["", "R", ["omnirig", 1]]], ["u","p"], ["192.168.1.20", 2237],
                  ["mesh.local"], ["COM3"], "K1ABC"])");
  // The settings array is positional: keyPath, demo, hotspots, radios, qrz, udp, meshcore, ftm400,
  // callsign. Nine slots, which is why a tenth element is a trailing-characters fault.
  EXPECT_TRUE(s.demo);
  ASSERT_EQ(s.hotspots.size(), 2u);
  EXPECT_EQ(s.hotspots[0], (HotspotConfig{"a", "A", "h", "pi-star", std::nullopt, true}));
  EXPECT_EQ(s.hotspots[1], (HotspotConfig{"b", "B", "h", "u", std::uint16_t{22}, false}));
  ASSERT_EQ(s.radios.size(), 1u);
  // The radio array gives id, name and source, and enabled takes its default of true.
  EXPECT_EQ(s.radios[0], (RadioConfig{"", "R", RadioSourceConfig::omnirig(1), true}));
  EXPECT_EQ(s.qrz, (QrzCreds{"u", "p"}));
  EXPECT_EQ(s.udp, (UdpConfig{"192.168.1.20", 2237}));
  // A meshcore array with only a host takes port 5000 and read_messages true.
  EXPECT_EQ(s.meshcore, (MeshConfig{"mesh.local", 5000, true}));
  // An ftm400 array with only a port takes baud 9600.
  EXPECT_EQ(s.ftm400, (FtmConfig{"COM3", 9600}));
  EXPECT_EQ(s.callsign, "K1ABC");

  // Object-form defaults of the device records.
  s = read_ok(R"({"udp":{"port":2237},"meshcore":{"host":"m"},"ftm400":{"port":"COM4","baud":4800},
                  "qrz":{"password":"p","username":"u"},"keyPath":"C:\\keys\\id"})");
  EXPECT_EQ(s.udp, (UdpConfig{"127.0.0.1", 2237}));
  EXPECT_EQ(s.meshcore, (MeshConfig{"m", 5000, true}));
  EXPECT_EQ(s.ftm400, (FtmConfig{"COM4", 4800}));
  EXPECT_EQ(s.qrz, (QrzCreds{"u", "p"}));
  EXPECT_EQ(s.key_path, "C:\\keys\\id");
}

TEST(SettingsReaderRecords, UnrecognisedKeysAreSkipped) {
  // Keys match exactly: "KeyPath", "Port" and camel-case "readMessages" are all unknown and
  // skipped. The repeated unknown key "other" raises no duplicate fault, and a surrogate pair in a
  // skipped string is accepted.
  Settings s = read_ok(R"({"KeyPath":"x","other":[1,{"a":null}],"other":2,
                           "meshcore":{"host":"m","readMessages":false,"extra":"\ud83d\ude00"},
                           "hotspots":[{"id":"a","name":"A","host":"h","Port":"x","readMessages":1}]})");
  // Only the differently cased "KeyPath" was given, so key_path stays absent.
  EXPECT_EQ(s.key_path, std::nullopt);
  ASSERT_TRUE(s.meshcore.has_value());
  // read_messages keeps its default of true, since only the unknown readMessages was given.
  EXPECT_TRUE(s.meshcore->read_messages);
  ASSERT_EQ(s.hotspots.size(), 1u);
  EXPECT_EQ(s.hotspots[0].port, std::nullopt);
  // read_messages with its underscore is the stored key.
  s = read_ok(R"({"meshcore":{"host":"m","read_messages":false,"port":4000}})");
  EXPECT_EQ(s.meshcore, (MeshConfig{"m", 4000, false}));
}

TEST(SettingsReaderRecords, RadioSources) {
  struct SourceCase {
    const char* json;
    RadioSourceConfig expected;
  };
  const SourceCase cases[] = {
      {R"({"kind": "udp", "port": 2237})", RadioSourceConfig::udp(2237)},
      {R"(["udp", 2237])", RadioSourceConfig::udp(2237)},
      {R"({"port": 2237, "kind": "udp", "rig": 9})", RadioSourceConfig::udp(2237)},
      {R"({"kind": "udp", "rig": 1, "port": 2237})", RadioSourceConfig::udp(2237)},
      {R"({"kind": "omnirig", "rig": 1})", RadioSourceConfig::omnirig(1)},
      {R"(["omnirig", 1])", RadioSourceConfig::omnirig(1)},
      {R"({"kind": "omnirig", "rig": 200, "port": "ignored", "x": [[{"y": 1e300}]]})", RadioSourceConfig::omnirig(200)},
      {R"({"k\u0069nd": "omnirig", "rig": 3})", RadioSourceConfig::omnirig(3)},
  };
  for (const SourceCase& c : cases) {
    // Each source is wrapped in a radio with only a name, so id is expected to default to "" and
    // enabled to true.
    Settings s = read_ok(std::string(R"({"radios":[{"name":"r","source":)") + c.json + "}]}");
    ASSERT_EQ(s.radios.size(), 1u) << c.json;
    EXPECT_EQ(s.radios[0].source, c.expected) << c.json;
    EXPECT_EQ(s.radios[0].id, "");
    EXPECT_TRUE(s.radios[0].enabled);
  }
}

TEST(SettingsReaderRecords, StringsAndEscapes) {
  Settings s = read_ok(R"({"callsign":"\"\\\/\b\f\n\r\t\u00e9\u20ac\ud83d\ude00 é"})");
  EXPECT_EQ(s.callsign, "\"\\/\b\f\n\r\t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xC3\xA9");
  // A key written with escapes is the same key.
  s = read_ok(R"({"d\u0065mo":true})");
  EXPECT_TRUE(s.demo);
  // A lone surrogate in a skipped string is not looked at.
  EXPECT_EQ(outcome(R"({"x":"\udc00"})"), "OK");
}

// Values chosen to stress the writer and reader: a quote in a path, control bytes including \x01
// in a name, an empty user, an empty radio id, and the largest u16 port and u32 baud.
Settings full_settings() {
  Settings s;
  s.key_path = "C:\\Users\\op\\.ssh\\id \"quoted\"";
  s.demo = true;
  s.hotspots = {{"hs-1", "Hotspot \xC3\xA9", "192.168.1.50", "pi-star", std::uint16_t{2222}, true},
                {"hs-2", "Two\n\ttabs\x01", "pi.local", "", std::nullopt, false}};
  s.radios = {{"r1", "IC-7300", RadioSourceConfig::omnirig(2), true},
              {"", "FT-991", RadioSourceConfig::udp(65535), false}};
  s.qrz = QrzCreds{"user", "pass/\\word"};
  s.udp = UdpConfig{"239.255.0.1", 2237};
  s.meshcore = MeshConfig{"10.0.0.9", 5000, false};
  s.ftm400 = FtmConfig{"COM3", 4294967295u};
  s.callsign = "K1ABC";
  return s;
}

TEST(SettingsReaderRecords, WrittenSettingsReadBackEqual) {
  Settings full = full_settings();
  // Every combination of present and absent optional values.
  for (int mask = 0; mask < 64; ++mask) {
    // Each of the six bits drops one optional group. Bit 32 also empties both lists, so mask 37 =
    // 32 + 4 + 1 removes key_path, udp, callsign, hotspots and radios.
    Settings s = full;
    if (mask & 1) s.key_path.reset();
    if (mask & 2) s.qrz.reset();
    if (mask & 4) s.udp.reset();
    if (mask & 8) s.meshcore.reset();
    if (mask & 16) s.ftm400.reset();
    if (mask & 32) {
      s.callsign.reset();
      s.hotspots.clear();
      s.radios.clear();
    }
    std::string text = settings_json_text(s);
    Result<Settings> back = read_settings_json(text);
    // On a failed read the message and the written text are printed, so a writer fault and a
    // reader fault can be told apart.
    ASSERT_TRUE(back.ok()) << back.error() << "\n" << text;
    EXPECT_EQ(back.value(), s) << text;
  }
  // Default Settings must also survive a write and a read.
  EXPECT_EQ(read_ok(settings_json_text(Settings{})), Settings{});
}

}  // namespace
}  // namespace harnwick
