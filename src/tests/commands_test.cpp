/*
 * Drives the command dispatcher end to end through CoreHarness and FakeShell. Each call yields a
 * FakeAnswer holding how many times the call was answered and the outcome, and most checks compare
 * the outcome text exactly. The tests cover the full state snapshot, argument decoding failures,
 * command name lookup, commands that need a registered Core, settings and device commands that
 * answer with the state after the change, and key setup. They also check that passwords stay out
 * of answers and events, concurrent saves, ping limits, the update check, the link rules and QRZ
 * credentials. Settings are checked by reloading settings.json from disk, so each assertion sees
 * what was actually written.
 */
#include "app/commands.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/core.h"
#include "common/json_writer.h"
#include "core_harness.h"
#include "hotspot-link/online/allowed_url.h"
#include "settings/settings_file.h"
#include "settings/validation.h"

namespace harnwick {
namespace {

// Default UDP view exactly as write_default_views writes it: any change to key order or spelling
// there must be mirrored here.
const std::string kUdpDefault =
    R"({"configured":false,"host":null,"port":null,"link":"offline","linkDetail":null,"program":null,"mode":null,)"
    R"("dialHz":null,"band":null,"transmitting":false,"stale":false,"decodes":[],"demo":false})";
// Default meshcore view, with zero counters and empty nodes and messages.
const std::string kMeshDefault =
    R"({"configured":false,"host":null,"port":null,"link":"offline","linkDetail":null,"nodeName":null,"freqMhz":null,)"
    R"("bwKhz":null,"sf":null,"batteryMv":null,"contacts":0,"repeaters":0,"companions":0,"nodes":[],"messages":[],)"
    R"("readsMessages":false,"demo":false})";
// Default Ftm400 view; baud is null and lines is 0 until a device is configured.
const std::string kFtmDefault =
    R"({"configured":false,"port":null,"baud":null,"link":"offline","linkDetail":null,"quiet":false,"gps":null,)"
    R"("heard":[],"lines":0,"unrecognised":[],"demo":false})";

// Returns s as a quoted JSON string, as append_json_string writes it, so run-time paths can be
// spliced into expected JSON text.
std::string json_string(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

// With no settings file, the answer holds the default key path under the harness's profile folder,
// empty lists, and every family in its default view.
TEST(GetState, FirstStartWithoutASettingsFile) {
  CoreHarness h;
  FakeAnswer a = h.call("get_state");
  // Every call must be answered exactly once; zero or two answers would leave the caller hanging
  // or confused.
  EXPECT_EQ(a.answers, 1);
  ASSERT_TRUE(a.outcome.ok) << a.outcome.text;
  const std::string want =
      R"({"version":"0.0.24","demo":false,"keyPath":)" +
      json_string((h.dir.path() / "profile" / ".ssh" / "zav_harnwick").string()) + R"(,"settingsPath":)" +
      json_string(h.settings_path.string()) +
      R"(,"warning":null,"hotspots":[],"configs":[],"radios":[],"radioConfigs":[],"qrzUser":null,"udp":)" + kUdpDefault +
      R"(,"meshcore":)" + kMeshDefault + R"(,"ftm400":)" + kFtmDefault + R"(,"callsign":null})";
  EXPECT_EQ(a.outcome.text, want);
}

// The settings hold one enabled hotspot and one disabled hotspot, two radios (one disabled), QRZ
// credentials, and UDP, meshcore and Ftm400 devices.
TEST(GetState, FullSettingsFile) {
  CoreHarness h(
      R"({"keyPath":"  /keys/shack_key ","demo":false,)"
      R"("hotspots":[{"id":"hs","name":"Loft \"Pi\"","host":"192.168.1.50","user":"pi-star","port":22,"enabled":true},)"
      R"({"id":"off","name":"Off","host":"10.0.0.9","user":"pi","port":null,"enabled":false}],)"
      R"("radios":[{"id":"radio","name":"Radio","source":{"kind":"omnirig","rig":1},"enabled":true},)"
      R"({"id":"u","name":"U","source":{"kind":"udp","port":2237},"enabled":false}],)"
      R"("qrz":{"username":"gm4qxz","password":"QrzSecret-42"},"udp":{"host":"127.0.0.1","port":2237},)"
      R"("meshcore":{"host":"10.0.0.5","port":5000,"read_messages":true},"ftm400":{"port":"COM3","baud":9600},)"
      R"("callsign":"K1ABC"})");
  // An empty argument string is accepted as no arguments.
  FakeAnswer a = h.call("get_state", "");
  ASSERT_TRUE(a.outcome.ok) << a.outcome.text;
  // keyPath comes back trimmed. Only the enabled hotspot "hs" gets a live view, starting in
  // "connecting", while "off" appears only under configs. The QRZ password is absent and only the
  // username appears, as qrzUser.
  const std::string want =
      R"({"version":"0.0.24","demo":false,"keyPath":"/keys/shack_key","settingsPath":)" +
      json_string(h.settings_path.string()) +
      R"(,"warning":null,"hotspots":[{"id":"hs","name":"Loft \"Pi\"","host":"192.168.1.50","link":"connecting",)"
      R"("linkDetail":null,"authFailed":false,"state":"connecting","mode":null,"piTime":null,"live":[],"netDown":null,)"
      R"("heard":[],"unrecognised":0,"lastUnrecognised":[],"network":null,"networkDetail":null,"room":null,)"
      R"("dmrAddress":null,"health":null,"rxHz":null,"txHz":null,"demo":false}],)"
      R"("configs":[{"id":"hs","name":"Loft \"Pi\"","host":"192.168.1.50","user":"pi-star","port":22,"enabled":true},)"
      R"({"id":"off","name":"Off","host":"10.0.0.9","user":"pi","port":null,"enabled":false}],"radios":[],)"
      R"("radioConfigs":[{"id":"radio","name":"Radio","source":{"kind":"omnirig","rig":1},"enabled":true},)"
      R"({"id":"u","name":"U","source":{"kind":"udp","port":2237},"enabled":false}],"qrzUser":"gm4qxz","udp":)" +
      kUdpDefault + R"(,"meshcore":)" + kMeshDefault + R"(,"ftm400":)" + kFtmDefault + R"(,"callsign":"K1ABC"})";
  EXPECT_EQ(a.outcome.text, want);
}

// Argument decoding: every failure names the key and the command, and nothing runs.
TEST(Commands, ArgumentFailuresAnswerTheExactTextAndChangeNothing) {
  // A fresh harness is enough, because no case is meant to reach the Core.
  CoreHarness h;
  // Prefix shared by every save_udp port failure.
  const std::string udp = "invalid args `port` for command `save_udp`: ";
  // Each case is a command, its JSON arguments and the exact failure text. A key whose case
  // differs (Demo, Call) counts as missing. Integers outside their type's range fail: 70000 and -1
  // for u16, 4294967296 (2^32) for u32, 256 for u8. Floats fail even when whole, as 22.0 shows.
  // When both id and password are wrong, only id is reported. Struct arguments may also come as
  // arrays, whose length is checked.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"remove_hotspot", "{}", "invalid args `id` for command `remove_hotspot`: command remove_hotspot missing required key id"},
      {"remove_hotspot", "", "invalid args `id` for command `remove_hotspot`: command remove_hotspot missing required key id"},
      {"remove_radio", R"({"id":null})", "invalid args `id` for command `remove_radio`: invalid type: null, expected a string"},
      {"set_demo", R"({"demo":1})", "invalid args `demo` for command `set_demo`: invalid type: integer `1`, expected a boolean"},
      {"set_demo", R"({"demo":"true"})", "invalid args `demo` for command `set_demo`: invalid type: string \"true\", expected a boolean"},
      {"set_demo", R"({"demo":null})", "invalid args `demo` for command `set_demo`: invalid type: null, expected a boolean"},
      {"set_demo", R"({"Demo":true})", "invalid args `demo` for command `set_demo`: command set_demo missing required key demo"},
      {"save_udp", R"({"host":"127.0.0.1","port":70000})", udp + "invalid value: integer `70000`, expected u16"},
      {"save_udp", R"({"host":"127.0.0.1","port":-1})", udp + "invalid value: integer `-1`, expected u16"},
      {"save_udp", R"({"host":"127.0.0.1","port":2237.5})", udp + "invalid type: floating point `2237.5`, expected u16"},
      {"save_udp", R"({"host":"127.0.0.1","port":"2237"})", udp + "invalid type: string \"2237\", expected u16"},
      {"save_udp", R"({"host":5,"port":"2237"})", "invalid args `host` for command `save_udp`: invalid type: integer `5`, expected a string"},
      {"save_meshcore", R"({"host":"10.0.0.5","port":70000})", "invalid args `port` for command `save_meshcore`: invalid value: integer `70000`, expected u16"},
      {"save_meshcore", R"({"host":"10.0.0.5","port":5000.5})", "invalid args `port` for command `save_meshcore`: invalid type: floating point `5000.5`, expected u16"},
      {"save_meshcore", R"({"host":"10.0.0.5","port":"5000"})", "invalid args `port` for command `save_meshcore`: invalid type: string \"5000\", expected u16"},
      {"save_meshcore", R"({"host":"10.0.0.5","readMessages":"yes"})", "invalid args `readMessages` for command `save_meshcore`: invalid type: string \"yes\", expected a boolean"},
      {"save_ftm400", R"({"port":"COM3","baud":4294967296})", "invalid args `baud` for command `save_ftm400`: invalid value: integer `4294967296`, expected u32"},
      {"save_ftm400", R"({"port":["COM3"]})", "invalid args `port` for command `save_ftm400`: invalid type: sequence, expected a string"},
      {"install_key", R"({"id":5,"password":7})", "invalid args `id` for command `install_key`: invalid type: integer `5`, expected a string"},
      {"install_key", R"({"id":"hs","password":7})", "invalid args `password` for command `install_key`: invalid type: integer `7`, expected a string"},
      {"install_key", R"({"id":"hs"})", "invalid args `password` for command `install_key`: command install_key missing required key password"},
      {"save_callsign", R"({"Call":"GM4QXZ"})", "invalid args `call` for command `save_callsign`: command save_callsign missing required key call"},
      {"save_hotspot", R"({"hotspot":null})", "invalid args `hotspot` for command `save_hotspot`: invalid type: null, expected struct HotspotConfig"},
      {"save_hotspot", R"({"hotspot":{"name":"A","host":"b"}})", "invalid args `hotspot` for command `save_hotspot`: missing field `id`"},
      {"save_hotspot", R"({"hotspot":{"id":"","name":"A","host":"b","port":22.0}})", "invalid args `hotspot` for command `save_hotspot`: invalid type: floating point `22.0`, expected u16"},
      {"save_radio", R"({"radio":{"name":"R","source":{"kind":"UDP","port":2237}}})", "invalid args `radio` for command `save_radio`: unknown variant `UDP`, expected `omnirig` or `udp`"},
      {"save_radio", R"({"radio":{"source":{"kind":"udp","port":2237}}})", "invalid args `radio` for command `save_radio`: missing field `name`"},
      {"save_radio", R"({"radio":{"name":"R","source":{"kind":"omnirig","rig":256}}})", "invalid args `radio` for command `save_radio`: invalid value: integer `256`, expected u8"},
      {"save_radio", R"({"radio":["","R"]})", "invalid args `radio` for command `save_radio`: invalid length 2, expected struct RadioConfig with 4 elements"},
      {"save_radio", "", "invalid args `radio` for command `save_radio`: command save_radio missing required key radio"},
      {"open_url", "{}", "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {"open_url", R"({"url":null})", "invalid args `url` for command `open_url`: invalid type: null, expected a string"},
  };
  // Takes the file contents and clears the log first, so the checks after the loop prove that no
  // failure wrote settings or logged anything.
  const std::string before = read_file(h.settings_path);
  h.log->clear();
  for (const auto& [command, args, text] : cases) {
    FakeAnswer a = h.call(command, args);
    EXPECT_EQ(a.answers, 1);
    EXPECT_EQ(a.outcome, CallOutcome::failure(text)) << command << " " << args;
  }
  // A bytes payload cannot supply a keyed value, and it fails with its own text.
  FakeAnswer bytes = h.shell.call(h.dispatch, "remove_hotspot", CallArgs::bytes());
  EXPECT_EQ(bytes.outcome.text,
            "invalid args `id` for command `remove_hotspot`: command remove_hotspot expected a value for key id but the "
            "IPC call used a bytes payload");
  EXPECT_EQ(read_file(h.settings_path), before);
  EXPECT_TRUE(h.log->lines().empty());
}

// Every known name must be found. The arguments carry both hotspot and radio keys, so the outcome
// may be a failure, but never "not found".
TEST(Commands, NamesAreMatchedExactly) {
  CoreHarness h;
  for (std::string_view name : kCommandNames) {
    EXPECT_NE(h.call(name, "{\"hotspot\":1,\"radio\":1}").outcome.text, "Command " + std::string(name) + " not found");
  }
  // Lookup ignores nothing: different case, surrounding spaces, a dropped underscore and the empty
  // name are all unknown, as is a name that is not in kCommandNames.
  for (const char* name : {"Get_state", "get_state ", " get_state", "getstate", "", "qrzlookup"}) {
    FakeAnswer a = h.call(name);
    EXPECT_EQ(a.answers, 1);
    EXPECT_EQ(a.outcome, CallOutcome::failure(std::string("Command ") + name + " not found"));
  }
}

// offline_context makes a dispatcher with no Core in the state registry.
TEST(Commands, StatefulCommandsWithoutTheCoreAnswerTheMissingStateText) {
  FakeShell shell;
  TempDir scratch("commands");
  Dispatcher dispatch = make_dispatcher(offline_context(shell.services(), scratch.path()));
  // ping_hosts needs no Core, so it still answers.
  EXPECT_EQ(shell.call(dispatch, "ping_hosts", R"({"hosts":[]})").outcome, CallOutcome::success("[]"));  // stateless
  for (const char* name : {"get_state", "save_udp", "install_key"}) {
    FakeAnswer a = shell.call(dispatch, name);
    // Each command that needs the Core fails with the text state_missing_text builds for the state
    // name "core".
    EXPECT_EQ(a.outcome, CallOutcome::failure(state_missing_text("core", name)));
  }
}

// An empty id is replaced by one derived from the name ("Shack Pi" gives "shack-pi"). The host is
// trimmed, user defaults to "pi-star", port stays null and enabled defaults to true. The unknown
// key "extra" is ignored.
TEST(Commands, SettingsCommandsAnswerWithTheStateAfterTheChange) {
  CoreHarness h;
  FakeAnswer saved = h.call("save_hotspot", R"({"hotspot":{"id":"","name":"Shack Pi","host":" 192.168.1.50 ","extra":1}})");
  ASSERT_TRUE(saved.outcome.ok) << saved.outcome.text;
  EXPECT_NE(saved.outcome.text.find(R"("configs":[{"id":"shack-pi","name":"Shack Pi","host":"192.168.1.50","user":"pi-star","port":null,"enabled":true}])"),
            std::string::npos);
  EXPECT_EQ(h.call("remove_hotspot", R"({"id":"shack-pi"})").outcome.text.find("shack-pi"), std::string::npos);
  // The first remove succeeded, so the same id is now gone and the second remove fails with
  // kHotspotGoneText.
  EXPECT_EQ(h.call("remove_hotspot", R"({"id":"shack-pi"})").outcome, CallOutcome::failure(std::string(kHotspotGoneText)));

  // A radio given positionally as [id, name, source], with source as [kind, port]. The empty id is
  // derived from the name in lower case.
  FakeAnswer radio = h.call("save_radio", R"({"radio":["", "IC-705", ["udp", 2237]]})");
  ASSERT_TRUE(radio.outcome.ok) << radio.outcome.text;
  EXPECT_NE(radio.outcome.text.find(R"("radioConfigs":[{"id":"ic-705","name":"IC-705","source":{"kind":"udp","port":2237},"enabled":true}])"),
            std::string::npos);
  // Ids are matched exactly: the stored id is lower case, so the name as typed does not match.
  EXPECT_EQ(h.call("remove_radio", R"({"id":"IC-705"})").outcome, CallOutcome::failure(std::string(kRadioGoneText)));

  // The callsign is stored upper-cased. "ABCDEF" fails validation and answers kCallsignText.
  FakeAnswer call = h.call("save_callsign", R"({"call":"gm4qxz"})");
  EXPECT_NE(call.outcome.text.find(R"("callsign":"GM4QXZ"})"), std::string::npos);
  EXPECT_EQ(h.call("save_callsign", R"({"call":"ABCDEF"})").outcome, CallOutcome::failure(std::string(kCallsignText)));

  FakeAnswer demo = h.call("set_demo", R"({"demo":true})");
  // rfind with position 0 tests whether the answer starts with the prefix, so the answer is the
  // full state with demo now true.
  EXPECT_EQ(demo.outcome.text.rfind(R"({"version":"0.0.24","demo":true,)", 0), 0u);
  // retry_now also answers with the state, and demo stays on.
  EXPECT_EQ(h.call("retry_now", "").outcome.text.rfind(R"({"version":"0.0.24","demo":true,)", 0), 0u);
}

TEST(Commands, DeviceCommandsBuildTheirSettingFromOptionalArguments) {
  CoreHarness h;
  // Reloads from disk so each check sees what was written, not what the Core holds.
  auto stored = [&] { return Settings::load(h.settings_path).settings; };
  struct Case {
    const char* command;
    const char* args;
    std::function<void(const Settings&)> check;
  };
  // save_udp with a null port or no host clears udp. save_ftm400 trims the port and defaults baud
  // to 9600, while an empty port or no arguments clears it. save_meshcore trims the host, defaults
  // port to 5000 and readMessages to true; the wrongly cased "readmessages" is ignored. A blank
  // host, or no host at all, clears meshcore.
  const Case cases[] = {
      {"save_udp", R"({"host":"127.0.0.1","port":2237})", [](const Settings& s) { EXPECT_EQ(s.udp, (UdpConfig{"127.0.0.1", 2237})); }},
      {"save_udp", R"({"host":"127.0.0.1","port":null})", [](const Settings& s) { EXPECT_FALSE(s.udp); }},
      {"save_udp", R"({"port":2237})", [](const Settings& s) { EXPECT_FALSE(s.udp); }},
      {"save_ftm400", R"({"port":" COM3 ","baud":null})", [](const Settings& s) { EXPECT_EQ(s.ftm400, (FtmConfig{"COM3", 9600})); }},
      {"save_ftm400", R"({"port":"COM4","baud":38400})", [](const Settings& s) { EXPECT_EQ(s.ftm400, (FtmConfig{"COM4", 38400})); }},
      {"save_ftm400", R"({"port":"","baud":38400})", [](const Settings& s) { EXPECT_FALSE(s.ftm400); }},
      {"save_ftm400", "", [](const Settings& s) { EXPECT_FALSE(s.ftm400); }},
      {"save_meshcore", R"({"host":" 192.168.1.60 "})", [](const Settings& s) { EXPECT_EQ(s.meshcore, (MeshConfig{"192.168.1.60", 5000, true})); }},
      {"save_meshcore", R"({"host":"radio.local","port":5001,"readMessages":false})", [](const Settings& s) { EXPECT_EQ(s.meshcore, (MeshConfig{"radio.local", 5001, false})); }},
      {"save_meshcore", R"({"host":"radio.local","readmessages":false})", [](const Settings& s) { EXPECT_EQ(s.meshcore, (MeshConfig{"radio.local", 5000, true})); }},
      {"save_meshcore", R"({"host":"   ","port":5000,"readMessages":false})", [](const Settings& s) { EXPECT_FALSE(s.meshcore); }},
      {"save_meshcore", R"({"port":5000})", [](const Settings& s) { EXPECT_FALSE(s.meshcore); }},
  };
  // Cases run in order on one harness, each overwriting the previous device setting.
  for (const Case& c : cases) {
    FakeAnswer a = h.call(c.command, c.args);
    ASSERT_TRUE(a.outcome.ok) << c.command << c.args << ": " << a.outcome.text;
    // ASSERT above stops at a failed save, so check never reads settings from an earlier case.
    c.check(stored());
  }
  // These arguments decode, but validation rejects them: an empty host given with a port, baud
  // 1234, port 0, and a host with a space and "!". Each answers its validation message.
  EXPECT_EQ(h.call("save_udp", R"({"host":"","port":2237})").outcome, CallOutcome::failure(std::string(kUdpHostMessage)));
  EXPECT_EQ(h.call("save_ftm400", R"({"port":"COM3","baud":1234})").outcome, CallOutcome::failure(std::string(kFtmBaudMessage)));
  EXPECT_EQ(h.call("save_meshcore", R"({"host":"10.0.0.5","port":0})").outcome, CallOutcome::failure(std::string(kMeshPortMessage)));
  EXPECT_EQ(h.call("save_meshcore", R"({"host":"bad host!"})").outcome, CallOutcome::failure(std::string(kMeshHostMessage)));
}

TEST(Commands, KeyCommandsAnswerTheirRecords) {
  CoreHarness h;
  // Saved directly on the Core with port 2222, so the test command must carry that port and
  // user@host.
  ASSERT_TRUE(h.core->save_hotspot(HotspotConfig{"hs", "Loft", "192.168.1.50", "pi-star", 2222, true}));
  const std::string key = default_key_path().string();
  FakeAnswer setup = h.call("setup_key");
  ASSERT_TRUE(setup.outcome.ok) << setup.outcome.text;
  // The answer must begin with the key record. The public path is the private path plus ".pub",
  // and "created" is false.
  EXPECT_EQ(setup.outcome.text.rfind(R"({"key":{"privatePath":)" + json_string(key) + R"(,"publicPath":)" +
                                         json_string(key + ".pub") +
                                         R"(,"publicKey":"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIKey harnwick","created":false},"piCommands":")",
                                     0),
            0u)
      << setup.outcome.text;
  // One test command is built per hotspot, with the key path quoted so a path holding spaces stays
  // one argument.
  EXPECT_NE(setup.outcome.text.find(R"(,"testCommands":[)" + json_string("ssh -i \"" + key + "\" -p 2222 pi-star@192.168.1.50 echo connected") + "]}"),
            std::string::npos)
      << setup.outcome.text;

  FakeAnswer install = h.call("install_key", R"({"id":"hs","password":"PiSecret-17"})");
  EXPECT_EQ(install.outcome, CallOutcome::success(R"({"ok":true,"keyLoginWorks":true,"message":"The key is installed and a key login works."})"));
  // An unknown hotspot id fails before any connection is attempted.
  EXPECT_EQ(h.call("install_key", R"({"id":"gone","password":"x"})").outcome, CallOutcome::failure(std::string(kHotspotGoneText)));
}

// Neither the QRZ password nor the Pi password ever reaches an answer or an event.
TEST(Commands, NoAnswerOrEventHoldsAPassword) {
  // The QRZ password is also placed in the settings file, and the Pi password is used as argument
  // values, names and ids below.
  const std::string qrz_password = "QrzSecret-42";
  const std::string pi_password = "PiSecret-17";
  CoreHarness h(R"({"qrz":{"username":"gm4qxz","password":")" + qrz_password +
                R"("},"hotspots":[{"id":"hs","name":"Loft","host":"192.168.1.50"}]})");
  // Calls include both successes and failures, and passwords placed where text is echoed: a name,
  // an id, a URL query and a callsign. They also include save_qrz calls with an empty password for
  // the same user and for another user.
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"get_state", "{}"},
      {"set_demo", R"({"demo":true})"},
      {"retry_now", "{}"},
      {"save_hotspot", R"({"hotspot":{"id":"","name":"PiSecret-17 ","host":"bad host"}})"},
      {"save_hotspot", R"({"hotspot":{"id":"","name":"Attic","host":"10.0.0.2"}})"},
      {"remove_hotspot", R"({"id":"PiSecret-17"})"},
      {"install_key", R"({"id":"hs","password":"PiSecret-17"})"},
      {"install_key", R"({"id":"nope","password":"PiSecret-17"})"},
      {"install_key", R"({"id":"hs","password":17})"},
      {"save_radio", R"({"radio":{"name":"R","source":{"kind":"udp","port":2237}}})"},
      {"remove_radio", R"({"id":"r"})"},
      {"setup_key", "{}"},
      {"save_ftm400", R"({"port":"COM3"})"},
      {"save_meshcore", R"({"host":"10.0.0.5"})"},
      {"save_udp", R"({"host":"127.0.0.1","port":2237})"},
      {"save_callsign", R"({"call":"QrzSecret-42"})"},
      {"open_url", R"({"url":"https://example.com/?p=PiSecret-17"})"},
      {"save_qrz", R"({"username":"GM4QXZ","password":""})"},
      {"save_qrz", R"({"username":"other","password":""})"},
      {"qrz_lookup", R"({"call":"GM4QXZ"})"},
      {"save_qrz", R"({"username":"gm4qxz","password":"QrzSecret-42"})"},
      {"set_demo", R"({"demo":false})"},
  };
  for (const auto& [command, args] : calls) {
    const FakeAnswer a = h.call(command, args);
    EXPECT_EQ(a.outcome.text.find(qrz_password), std::string::npos) << command;
    if (command != "save_hotspot" && command != "remove_hotspot") {  // those echo names and ids the page chose
      EXPECT_EQ(a.outcome.text.find(pi_password), std::string::npos) << command << ": " << a.outcome.text;
    }
  }
  // Events from the whole test are checked too, since answers alone would miss text pushed to the
  // page.
  for (const RecordedEvent& e : h.shell.sink().events()) {
    EXPECT_EQ(e.payload.find(qrz_password), std::string::npos);
    EXPECT_EQ(e.payload.find(pi_password), std::string::npos);
  }
}

// Two threads save radios at the same time. Both must be answered once, and because saves do not
// lose each other's changes, at least one answer lists both derived ids, "one" and "two".
TEST(Commands, TwoRadioSavesAtOnceBothAnswerAndTheLaterShowsBoth) {
  CoreHarness h;
  FakeAnswer answers[2];
  std::thread a([&] { answers[0] = h.call("save_radio", R"({"radio":{"name":"One","source":{"kind":"udp","port":2237}}})"); });
  std::thread b([&] { answers[1] = h.call("save_radio", R"({"radio":{"name":"Two","source":{"kind":"omnirig","rig":2}}})"); });
  a.join();
  b.join();
  int with_both = 0;
  for (const FakeAnswer& ans : answers) {
    EXPECT_EQ(ans.answers, 1);
    ASSERT_TRUE(ans.outcome.ok) << ans.outcome.text;
    if (ans.outcome.text.find("\"one\"") != std::string::npos && ans.outcome.text.find("\"two\"") != std::string::npos) {
      ++with_both;
    }
  }
  EXPECT_GE(with_both, 1);
  // The file on disk must hold both radios whatever order the saves ran in.
  EXPECT_EQ(Settings::load(h.settings_path).settings.radios.size(), 2u);
}

TEST(Commands, PingHostsAnswersInOrderForAtMostSixteenHosts) {
  CoreHarness h;
  // An empty list answers an empty array.
  EXPECT_EQ(h.call("ping_hosts", R"({"hosts":[]})").outcome, CallOutcome::success("[]"));
  // None of these is a host name that is pinged: each answers not ok, without a time.
  std::string hosts = R"(["-x","a b","-x")";
  std::string want = R"([{"host":"-x","ok":false,"ms":null},{"host":"a b","ok":false,"ms":null},{"host":"-x","ok":false,"ms":null})";
  for (int i = 3; i < 20; ++i) {
    hosts += ",\".h" + std::to_string(i) + "\"";
    if (i < 16) want += R"(,{"host":".h)" + std::to_string(i) + R"(","ok":false,"ms":null})";
  }
  EXPECT_EQ(h.call("ping_hosts", R"({"hosts":)" + hosts + "]}").outcome, CallOutcome::success(want + "]"));
  // Any element that is not a string fails the whole call, as does a string given instead of a
  // sequence.
  EXPECT_EQ(h.call("ping_hosts", R"({"hosts":["a",1]})").outcome,
            CallOutcome::failure("invalid args `hosts` for command `ping_hosts`: invalid type: integer `1`, expected a string"));
  EXPECT_EQ(h.call("ping_hosts", R"({"hosts":"a"})").outcome,
            CallOutcome::failure("invalid args `hosts` for command `ping_hosts`: invalid type: string \"a\", expected a sequence"));
}

TEST(Commands, ListSerialPortsAnswersAList) {
  CoreHarness h;
  // The machine's ports vary, so only the shape is checked: an array that may be empty.
  FakeAnswer a = h.call("list_serial_ports", "");
  ASSERT_TRUE(a.outcome.ok) << a.outcome.text;
  auto parsed = JsonValue::parse(a.outcome.text);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed.value().kind(), JsonValue::Kind::Array);
  for (const JsonValue& port : parsed.value().as_array()) {
    // Each port has exactly two keys, "name" then "description", in that order.
    ASSERT_EQ(port.as_object().size(), 2u);
    EXPECT_EQ(port.as_object()[0].first, "name");
    EXPECT_EQ(port.as_object()[1].first, "description");
  }
}

TEST(Commands, CheckUpdateAnswersTheCheckOrItsErrorUnchanged) {
  FakeShell shell;
  TempDir scratch("update");
  // No Core is needed; the test swaps the website getter in the context for each case.
  CommandContext context = offline_context(shell.services(), scratch.path());
  const struct {
    Result<std::string> body;
    CallOutcome want;
  } cases[] = {
      {std::string("0.0.25"), CallOutcome::success(R"({"current":"0.0.24","latest":"0.0.25","available":true,"url":null,"notes":null})")},
      {std::string("0.0.24"), CallOutcome::success(R"({"current":"0.0.24","latest":"0.0.24","available":false,"url":null,"notes":null})")},
      {Error{"The website answered HTTP 503"}, CallOutcome::failure("The website answered HTTP 503")},
      {Error{"Could not reach the website: no route"}, CallOutcome::failure("Could not reach the website: no route")},
  };
  for (const auto& c : cases) {
    CannedHttpGet site(c.body);
    context.website = &site;
    // A new dispatcher is made per case so it picks up the context's current website pointer.
    EXPECT_EQ(shell.call(make_dispatcher(context), "check_update").outcome, c.want);
  }
}

TEST(Commands, TheProgramsLinkOpenerAllowsTheVendorsSite) {
  const LinkOpener opener = LinkOpener::program_default();
  // The default opener runs xdg-open.
  EXPECT_EQ(opener.program, "xdg-open");
  EXPECT_TRUE(link_is_allowed("https://" + std::string(kVendorDomain) + "/downloads", opener.vendor_rule));
  // A path with a space fails the rule even on the vendor domain, while QRZ database links are
  // allowed.
  EXPECT_FALSE(link_is_allowed("https://" + std::string(kVendorDomain) + "/a b", opener.vendor_rule));
  EXPECT_TRUE(link_is_allowed("https://www.qrz.com/db/GM4QXZ", opener.vendor_rule));
}

TEST(Commands, SaveQrzKeepsAStoredPasswordOnlyForTheSameUser) {
  // Starts with stored credentials for a lower-case username.
  CoreHarness h(R"({"qrz":{"username":"gm4qxz","password":"QrzSecret-42"}})");
  auto stored = [&] { return Settings::load(h.settings_path).settings.qrz; };
  const std::string offline = R"({"status":"error","message":"Could not reach QRZ: no network in tests"})";

  // A different username with an empty password fails with kQrzPasswordText, and the stored
  // credentials stay unchanged.
  EXPECT_EQ(h.call("save_qrz", R"({"username":"M0NEW","password":""})").outcome,
            CallOutcome::failure(std::string(kQrzPasswordText)));
  EXPECT_EQ(stored(), (QrzCreds{"gm4qxz", "QrzSecret-42"}));

  // The same username, upper-cased and padded, still matches, so the stored password is kept. The
  // answer is the lookup result, an error status because tests have no network.
  EXPECT_EQ(h.call("save_qrz", R"({"username":" GM4QXZ ","password":""})").outcome, CallOutcome::success(offline));
  EXPECT_EQ(stored(), (QrzCreds{"GM4QXZ", "QrzSecret-42"}));  // the name as now typed, the stored password
  EXPECT_EQ(h.core->qrz_user(), "GM4QXZ");

  EXPECT_EQ(h.call("save_qrz", R"({"username":"GM4QXZ","password":" new pass "})").outcome, CallOutcome::success(offline));
  EXPECT_EQ(stored(), (QrzCreds{"GM4QXZ", " new pass "}));  // never trimmed

  // Makes settings.json unwritable; the save then fails with the OS error text.
  make_settings_unwritable(h.settings_path);
  EXPECT_EQ(h.call("save_qrz", R"({"username":"","password":"x"})").outcome,
            CallOutcome::failure("Could not save settings.json: Is a directory (os error 21)"));
  EXPECT_EQ(h.core->qrz_user(), "GM4QXZ");  // the client keeps its login
  make_settings_writable(h.settings_path);

  // A blank username clears the credentials, answers notConfigured and sets qrzUser to null. A
  // lookup then answers notConfigured, while an empty callsign answers skip before any credential
  // check.
  EXPECT_EQ(h.call("save_qrz", R"({"username":"  ","password":"x"})").outcome, CallOutcome::success(R"({"status":"notConfigured"})"));
  EXPECT_FALSE(stored());
  EXPECT_NE(h.call("get_state").outcome.text.find(R"("qrzUser":null)"), std::string::npos);
  EXPECT_EQ(h.call("qrz_lookup", R"({"call":"GM4QXZ"})").outcome, CallOutcome::success(R"({"status":"notConfigured"})"));
  EXPECT_EQ(h.call("qrz_lookup", R"({"call":""})").outcome, CallOutcome::success(R"({"status":"skip"})"));
  // Omitting password is a decoding failure, not an empty password.
  EXPECT_EQ(h.call("save_qrz", R"({"username":"x"})").outcome,
            CallOutcome::failure("invalid args `password` for command `save_qrz`: command save_qrz missing required key password"));
}

}  // namespace
}  // namespace harnwick
