/*
 * Checks the text the settings writer produces, byte for byte. A default Settings must give the
 * first-start file. A fully filled Settings must give two-space indented output with every record
 * in declaration order, and the same records through write_settings and a JsonWriter give compact
 * output. write_hotspot_configs and write_radio_configs append a named member to an object already
 * open in a JsonWriter, and the link-state helpers map each state to one fixed string.
 */
#include "settings/settings_writer.h"

#include <gtest/gtest.h>

#include "common/json_writer.h"
#include "first_start_text.h"
#include "settings/link_state.h"

namespace harnwick {
namespace {

TEST(SettingsText, DefaultSettingsGiveTheFirstStartFileByteForByte) {
  // Any change to field order, defaults or indentation changes this text and must match
  // kFirstStartText.
  EXPECT_EQ(settings_json_text(Settings{}), kFirstStartText);
}

TEST(SettingsText, EveryRecordInDeclarationOrderWithNestedIndentation) {
  Settings s;
  s.key_path = "C:\\Keys\\my key";
  s.demo = true;
  s.hotspots.push_back({"hotspot", "Hotspot", "192.168.1.50", "pi-star", std::nullopt, true});
  s.hotspots.push_back({"b", "Caf\xC3\xA9 \"2\"", "pi-star.local", "pi", 2222, false});
  s.radios.push_back({"radio", "Radio", RadioSourceConfig::omnirig(1), true});
  s.radios.push_back({"", "IC-7300", RadioSourceConfig::udp(2237), false});
  s.qrz = QrzCreds{"G4ABC", "p\\w\td"};
  s.udp = UdpConfig{"0.0.0.0", 2237};
  s.meshcore = MeshConfig{"meshcore.local", 5000, false};
  s.ftm400 = FtmConfig{"COM3", 9600};
  s.callsign = "G4ABC";
  // Backslashes are doubled, quotes and tabs escaped, and é is written as its raw bytes. An absent
  // port is written as null, and each source is an object with kind first and then only its own
  // member.
  EXPECT_EQ(settings_json_text(s),
            "{\n"
            "  \"keyPath\": \"C:\\\\Keys\\\\my key\",\n"
            "  \"demo\": true,\n"
            "  \"hotspots\": [\n"
            "    {\n"
            "      \"id\": \"hotspot\",\n"
            "      \"name\": \"Hotspot\",\n"
            "      \"host\": \"192.168.1.50\",\n"
            "      \"user\": \"pi-star\",\n"
            "      \"port\": null,\n"
            "      \"enabled\": true\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"b\",\n"
            "      \"name\": \"Caf\xC3\xA9 \\\"2\\\"\",\n"
            "      \"host\": \"pi-star.local\",\n"
            "      \"user\": \"pi\",\n"
            "      \"port\": 2222,\n"
            "      \"enabled\": false\n"
            "    }\n"
            "  ],\n"
            "  \"radios\": [\n"
            "    {\n"
            "      \"id\": \"radio\",\n"
            "      \"name\": \"Radio\",\n"
            "      \"source\": {\n"
            "        \"kind\": \"omnirig\",\n"
            "        \"rig\": 1\n"
            "      },\n"
            "      \"enabled\": true\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"\",\n"
            "      \"name\": \"IC-7300\",\n"
            "      \"source\": {\n"
            "        \"kind\": \"udp\",\n"
            "        \"port\": 2237\n"
            "      },\n"
            "      \"enabled\": false\n"
            "    }\n"
            "  ],\n"
            "  \"qrz\": {\n"
            "    \"username\": \"G4ABC\",\n"
            "    \"password\": \"p\\\\w\\td\"\n"
            "  },\n"
            "  \"udp\": {\n"
            "    \"host\": \"0.0.0.0\",\n"
            "    \"port\": 2237\n"
            "  },\n"
            "  \"meshcore\": {\n"
            "    \"host\": \"meshcore.local\",\n"
            "    \"port\": 5000,\n"
            "    \"read_messages\": false\n"
            "  },\n"
            "  \"ftm400\": {\n"
            "    \"port\": \"COM3\",\n"
            "    \"baud\": 9600\n"
            "  },\n"
            "  \"callsign\": \"G4ABC\"\n"
            "}");
}

TEST(SettingsText, CompactFormOfTheSameRecords) {
  Settings s;
  s.radios.push_back({"r", "R", RadioSourceConfig::udp(2237), true});
  s.meshcore = MeshConfig{"10.0.0.2", 5000, true};
  JsonWriter w;
  write_settings(w, s);
  // Compact output has no spaces or line breaks; absent optionals still appear as null and empty
  // lists as [].
  EXPECT_EQ(w.str(),
            R"({"keyPath":null,"demo":false,"hotspots":[],"radios":[{"id":"r","name":"R",)"
            R"("source":{"kind":"udp","port":2237},"enabled":true}],"qrz":null,"udp":null,)"
            R"("meshcore":{"host":"10.0.0.2","port":5000,"read_messages":true},"ftm400":null,"callsign":null})");
}

TEST(HotspotConfigs, WrittenCompactAsOneMemberAfterAComma) {
  JsonWriter w;
  w.begin_object().key("warning").null();
  // Written after the "warning" member, each call puts a comma before its key; an empty list gives
  // [].
  write_hotspot_configs(w, "configs", {});
  write_hotspot_configs(w, "again", {{"a", "A\n", "h", "pi-star", std::nullopt, true},
                                     {"b", "B", "10.0.0.1", "u", 65535, false}});
  write_radio_configs(w, "radioConfigs", {{"r", "R", RadioSourceConfig::omnirig(2), true}});
  w.end_object();
  EXPECT_EQ(w.str(),
            R"({"warning":null,"configs":[],"again":[{"id":"a","name":"A\n","host":"h","user":"pi-star",)"
            R"("port":null,"enabled":true},{"id":"b","name":"B","host":"10.0.0.1","user":"u","port":65535,)"
            R"("enabled":false}],"radioConfigs":[{"id":"r","name":"R","source":{"kind":"omnirig","rig":2},"enabled":true}]})");
  // Written as the first member of a fresh object, the call puts no comma before its key.
  JsonWriter first;
  first.begin_object();
  write_hotspot_configs(first, "configs", {});
  first.end_object();
  EXPECT_EQ(first.str(), R"({"configs":[]})");
}

TEST(LinkStateText, ExactlyThreeStrings) {
  EXPECT_EQ(link_state_text(LinkState::Connecting), "connecting");
  EXPECT_EQ(link_state_text(LinkState::Online), "online");
  EXPECT_EQ(link_state_text(LinkState::Offline), "offline");
  JsonWriter w;
  w.begin_object();
  write_link_state(w, "link", LinkState::Online);
  write_link_state(w, "other", LinkState::Connecting);
  w.end_object();
  // write_link_state writes the same strings as link_state_text, as the value of the named member.
  EXPECT_EQ(w.str(), R"({"link":"online","other":"connecting"})");
}

}  // namespace
}  // namespace harnwick
