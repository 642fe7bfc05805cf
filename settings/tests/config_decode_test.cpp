// Records sent by the page as command arguments, decoded from the shell's parsed JSON value.
#include <gtest/gtest.h>

#include <string>

#include "common/json_value.h"
#include "settings/records.h"

namespace harnwick {
namespace {

// A text that fails to parse records a test failure but still yields a default value, so the
// decoder runs and reports its own fault.
JsonValue json(std::string_view text) {
  Result<JsonValue> r = JsonValue::parse(text);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? r.value() : JsonValue();
}

// Reduces a decode to "OK" or the decoder's exact fault text, so cases compare as plain strings.
std::string hotspot_outcome(std::string_view text) {
  Result<HotspotConfig> r = HotspotConfig::from_value(json(text));
  return r.ok() ? std::string("OK") : r.error();
}

std::string radio_outcome(std::string_view text) {
  Result<RadioConfig> r = RadioConfig::from_value(json(text));
  return r.ok() ? std::string("OK") : r.error();
}

TEST(HotspotFromValue, Decodes) {
  // `user`, `port` and `enabled` are absent from most texts below, so decoding fills "pi-star", no
  // port and true for them.
  const HotspotConfig expected{"", "Shack", "192.168.1.50", "pi-star", std::nullopt, true};
  // Object keys may come in any order, and unknown keys such as "readMessages" or "other" are
  // ignored. The array form may stop after its third element, with the missing trailing fields
  // taking the same defaults.
  const char* same[] = {
      R"({"id": "", "name": "Shack", "host": "192.168.1.50", "port": null, "enabled": true})",
      R"({"id": "", "name": "Shack", "host": "192.168.1.50"})",
      R"({"host": "192.168.1.50", "readMessages": false, "name": "Shack", "other": [1], "id": ""})",
      R"(["", "Shack", "192.168.1.50"])",
      R"(["", "Shack", "192.168.1.50", "pi-star", null, true])",
  };
  for (const char* text : same) {
    Result<HotspotConfig> r = HotspotConfig::from_value(json(text));
    ASSERT_TRUE(r.ok()) << text << ": " << r.error();
    EXPECT_EQ(r.value(), expected) << text;
  }
  Result<HotspotConfig> r = HotspotConfig::from_value(
      json(R"({"id":"a","name":"A","host":"h","user":"pi","port":2222,"enabled":false})"));
  ASSERT_TRUE(r.ok());
  // A port given as an in-range integer is kept as a u16 value.
  EXPECT_EQ(r.value(), (HotspotConfig{"a", "A", "h", "pi", std::uint16_t{2222}, false}));
  // 0 and 65535 are in range (the save rules refuse 0 later).
  EXPECT_EQ(hotspot_outcome(R"({"id":"a","name":"A","host":"h","port":0})"), "OK");
  // 65535 is the largest port accepted; the faults below show that 65536 is refused.
  EXPECT_EQ(hotspot_outcome(R"({"id":"a","name":"A","host":"h","port":65535})"), "OK");
}

TEST(HotspotFromValue, Faults) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Each case gives one fault text. A missing `id` is reported before any other missing field. A
  // port must be a JSON integer: 22.0, -0 and 1e30 are refused as floating point, and "22" is
  // refused as a string. Integer values outside 0..65535 are refused as invalid values. The
  // integer 18446744073709551616 is reported as a float, while 18446744073709551615 is still
  // reported as an integer. Arrays shorter than three elements ask for six, and arrays longer than
  // six ask for fewer. A top-level value that is not an object or array names the record type.
  const Case cases[] = {
      {R"({"name": "A", "host": "h"})", "missing field `id`"},
      {R"({"enabled": true})", "missing field `id`"},
      {R"({"id": "a"})", "missing field `name`"},
      {R"({"id": "a", "name": "A"})", "missing field `host`"},
      {R"({"id":"a","name":"A","host":"h","port":22.0})", "invalid type: floating point `22.0`, expected u16"},
      {R"({"id":"a","name":"A","host":"h","port":-1})", "invalid value: integer `-1`, expected u16"},
      {R"({"id":"a","name":"A","host":"h","port":65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"id":"a","name":"A","host":"h","port":70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"id":"a","name":"A","host":"h","port":"22"})", R"(invalid type: string "22", expected u16)"},
      {R"({"id":"a","name":"A","host":"h","port":1e30})", "invalid type: floating point `1e+30`, expected u16"},
      {R"({"id":"a","name":"A","host":"h","port":-0})", "invalid type: floating point `-0.0`, expected u16"},
      {R"({"id":"a","name":"A","host":"h","port":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u16"},
      {R"({"id":"a","name":"A","host":"h","port":18446744073709551615})",
       "invalid value: integer `18446744073709551615`, expected u16"},
      {R"({"id":"a","name":"A","host":"h","enabled":"yes"})", R"(invalid type: string "yes", expected a boolean)"},
      {R"({"id":"a","name":null,"host":"h"})", "invalid type: null, expected a string"},
      {R"({"id":["a"],"name":"A","host":"h"})", "invalid type: sequence, expected a string"},
      {R"({"id":"a","name":"A","host":"h","user":{}})", "invalid type: map, expected a string"},
      {"[]", "invalid length 0, expected struct HotspotConfig with 6 elements"},
      {R"(["a"])", "invalid length 1, expected struct HotspotConfig with 6 elements"},
      {R"(["a","A"])", "invalid length 2, expected struct HotspotConfig with 6 elements"},
      {R"(["a","A","h","u",null,true,7])", "invalid length 7, expected fewer elements in array"},
      {R"(["a","A","h","u",null,true,7,8])", "invalid length 8, expected fewer elements in array"},
      {R"(["a","A","h",5])", "invalid type: integer `5`, expected a string"},
      {"null", "invalid type: null, expected struct HotspotConfig"},
      {"true", "invalid type: boolean `true`, expected struct HotspotConfig"},
      {"-12", "invalid type: integer `-12`, expected struct HotspotConfig"},
      {"0.5", "invalid type: floating point `0.5`, expected struct HotspotConfig"},
      {R"("hs\n")", R"(invalid type: string "hs\n", expected struct HotspotConfig)"},
  };
  // The decoder's messages carry no line or column, unlike the manifest's.
  for (const Case& c : cases) EXPECT_EQ(hotspot_outcome(c.text), c.expected) << c.text;
}

TEST(RadioFromValue, Decodes) {
  struct Case {
    const char* text;
    RadioConfig expected;
  };
  // When `id` and `enabled` are left out, they decode as "" and true.
  const RadioConfig udp{"", "Rig", RadioSourceConfig::udp(2237), true};
  // A source is an object tagged by "kind" or an array of the kind followed by its one field.
  // Fields that do not belong to the chosen kind are ignored, even a "rig" string inside a UDP
  // source.
  const Case cases[] = {
      {R"({"name":"Rig","source":{"kind": "udp", "port": 2237}})", udp},
      {R"({"name":"Rig","source":["udp", 2237]})", udp},
      {R"({"name":"Rig","source":{"port": 2237, "kind": "udp", "rig": 9}})", udp},
      {R"({"name":"Rig","source":{"kind": "udp", "rig": "x", "port": 2237}})", udp},
      {R"(["", "Rig", {"kind": "udp", "port": 2237}])", udp},
      {R"(["", "Rig", ["udp", 2237], true])", udp},
      {R"({"enabled":false,"source":{"kind":"omnirig","rig":3},"name":"IC","id":"ic"})",
       {"ic", "IC", RadioSourceConfig::omnirig(3), false}},
      {R"({"name":"IC","source":["omnirig",255],"id":"x","extra":null})",
       {"x", "IC", RadioSourceConfig::omnirig(255), true}},
  };
  for (const Case& c : cases) {
    Result<RadioConfig> r = RadioConfig::from_value(json(c.text));
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
    EXPECT_EQ(r.value(), c.expected) << c.text;
  }
}

TEST(RadioFromValue, Faults) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // "kind" is matched case-sensitively, so "UDP" is an unknown variant. An empty source array
  // reports the missing `kind`. An array source with extra elements is refused with the count that
  // follows the kind. A bare string or null source is refused as the tagged enum's type.
  const Case cases[] = {
      {R"({"id":"r"})", "missing field `name`"},
      {R"({"name":"R"})", "missing field `source`"},
      {"[]", "invalid length 1, expected struct RadioConfig with 4 elements"},
      {R"([""])", "invalid length 1, expected struct RadioConfig with 4 elements"},
      {R"(["","R"])", "invalid length 2, expected struct RadioConfig with 4 elements"},
      {R"(["","R",["udp",1],true,1])", "invalid length 5, expected fewer elements in array"},
      {"7", "invalid type: integer `7`, expected struct RadioConfig"},
      {R"({"name":"R","enabled":1,"source":["udp",1]})", "invalid type: integer `1`, expected a boolean"},
      // Sources.
      {R"({"name":"R","source":{"kind":"UDP","port":2237}})", "unknown variant `UDP`, expected `omnirig` or `udp`"},
      {R"({"name":"R","source":{"kind":1,"rig":1}})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"name":"R","source":{"kind":null}})", "invalid type: null, expected variant identifier"},
      {R"({"name":"R","source":{"port":2237}})", "missing field `kind`"},
      {R"({"name":"R","source":{"kind":"udp"}})", "missing field `port`"},
      {R"({"name":"R","source":{"kind":"omnirig","port":1}})", "missing field `rig`"},
      {R"({"name":"R","source":{"kind":"omnirig","rig":256}})", "invalid value: integer `256`, expected u8"},
      {R"({"name":"R","source":{"kind":"omnirig","rig":-1}})", "invalid value: integer `-1`, expected u8"},
      {R"({"name":"R","source":{"kind":"udp","port":2237.5}})", "invalid type: floating point `2237.5`, expected u16"},
      {R"({"name":"R","source":[]})", "missing field `kind`"},
      {R"({"name":"R","source":["omnirig"]})",
       "invalid length 0, expected struct variant RadioSourceConfig::Omnirig with 1 element"},
      {R"({"name":"R","source":["udp"]})", "invalid length 0, expected struct variant RadioSourceConfig::Udp with 1 element"},
      {R"({"name":"R","source":["udp",1,2]})", "invalid length 2, expected 1 element in sequence"},
      {R"({"name":"R","source":["udp",1,2,3]})", "invalid length 3, expected 1 element in sequence"},
      {R"({"name":"R","source":["udp","x",2]})", R"(invalid type: string "x", expected u16)"},
      {R"({"name":"R","source":[2237,"udp"]})", "invalid type: integer `2237`, expected variant identifier"},
      {R"({"name":"R","source":"udp"})", R"(invalid type: string "udp", expected internally tagged enum RadioSourceConfig)"},
      {R"({"name":"R","source":null})", "invalid type: null, expected internally tagged enum RadioSourceConfig"},
  };
  for (const Case& c : cases) EXPECT_EQ(radio_outcome(c.text), c.expected) << c.text;
}

// Here the duplicate reaches `from_value` because `JsonValue::object` is given both entries
// directly.
TEST(RadioFromValue, HandBuiltValueWithRepeatedKeyIsRefused) {
  // The shell's parser merges repeated keys; a value built otherwise still cannot smuggle two.
  JsonValue v = JsonValue::object({{"name", JsonValue::string("a")},
                                   {"name", JsonValue::string("b")},
                                   {"source", json(R"(["udp",1])")}});
  Result<RadioConfig> r = RadioConfig::from_value(v);
  ASSERT_FALSE(r.ok());
  // The fault names the first repeated field and has no position.
  EXPECT_EQ(r.error(), "duplicate field `name`");
}

}  // namespace
}  // namespace harnwick
