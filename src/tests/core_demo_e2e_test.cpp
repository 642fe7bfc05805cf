// The Core with the program's own families in demo mode, driven through the fake shell.
#include <gtest/gtest.h>

#include <map>

#include "common/json_value.h"
#include "core_harness.h"
#include "platform/process.h"

namespace harnwick {
namespace {

// The keys of an object, in order.
std::vector<std::string> keys_of(const JsonValue& v) {
  std::vector<std::string> out;
  for (const auto& member : v.as_object()) out.push_back(member.first);
  return out;
}

// The element of a snapshot list with that id, or none.
const JsonValue* element_with_id(const JsonValue& list, const std::string& id) {
  for (const JsonValue& v : list.as_array()) {
    if (v.find("id")->as_string() == id) return &v;
  }
  return nullptr;
}

TEST(CoreDemo, EventsCarryTheViewsThatGetStateShows) {
  CoreHarness h(R"({"demo":true})", [](const AppHandle& app) { return CoreDeps::production(app); });
  for (const char* name : {"hotspot-update", "radio-update", "udp-update", "mesh-update", "ftm-update"}) {
    ASSERT_TRUE(h.shell.sink().wait_for(name)) << name;
  }
  const std::vector<RecordedEvent> events = h.shell.sink().events();
  FakeAnswer state = h.call("get_state");
  ASSERT_TRUE(state.outcome.ok) << state.outcome.text;
  auto parsed = JsonValue::parse(state.outcome.text);
  ASSERT_TRUE(parsed) << parsed.error();
  const JsonValue& snapshot = parsed.value();

  const JsonValue* hotspots = snapshot.find("hotspots");
  ASSERT_EQ(hotspots->as_array().size(), 2u);
  EXPECT_EQ(hotspots->as_array()[0].find("id")->as_string(), "demo-dmr");
  EXPECT_EQ(hotspots->as_array()[1].find("id")->as_string(), "demo-ysf");
  EXPECT_TRUE(snapshot.find("configs")->as_array().empty());
  const JsonValue* radios = snapshot.find("radios");
  ASSERT_EQ(radios->as_array().size(), 2u);
  EXPECT_EQ(radios->as_array()[0].find("id")->as_string(), "demo-hf");
  EXPECT_EQ(radios->as_array()[1].find("id")->as_string(), "demo-hf2");
  EXPECT_TRUE(snapshot.find("radioConfigs")->as_array().empty());
  for (const char* part : {"udp", "meshcore", "ftm400"}) {
    EXPECT_EQ(*snapshot.find(part)->find("demo"), JsonValue::boolean(true)) << part;
  }

  // The per-entry events merge by id into a list of the snapshot; the others replace a part whole.
  const std::map<std::string, std::pair<const char*, bool>> part_of = {
      {"hotspot-update", {"hotspots", true}}, {"radio-update", {"radios", true}}, {"udp-update", {"udp", false}},
      {"mesh-update", {"meshcore", false}},   {"ftm-update", {"ftm400", false}}};
  const JsonValue* last_udp = nullptr;
  std::vector<JsonValue> payloads;
  payloads.reserve(events.size());
  for (const RecordedEvent& e : events) {
    auto payload = JsonValue::parse(e.payload);
    ASSERT_TRUE(payload) << e.name << ": " << payload.error();
    payloads.push_back(payload.value());
    const JsonValue& sent = payloads.back();
    auto part = part_of.find(e.name);
    ASSERT_NE(part, part_of.end()) << e.name;
    const JsonValue* member = snapshot.find(part->second.first);
    if (part->second.second) {
      const std::string& id = sent.find("id")->as_string();
      member = element_with_id(*member, id);
      ASSERT_NE(member, nullptr) << e.name << " " << id;
      for (const char* key : {"name", "demo"}) EXPECT_EQ(*member->find(key), *sent.find(key)) << e.name << key;
    } else {
      EXPECT_EQ(*member->find("configured"), *sent.find("configured")) << e.name;
    }
    EXPECT_EQ(keys_of(sent), keys_of(*member)) << e.name;
    EXPECT_EQ(*sent.find("demo"), JsonValue::boolean(true)) << e.name;
    if (e.name == "udp-update") last_udp = &sent;
  }

  // Decodes only accumulate: the newest decode of the last "udp-update" before get_state is in
  // the snapshot's list.
  ASSERT_NE(last_udp, nullptr);
  const JsonValue& newest = last_udp->find("decodes")->as_array().at(0);
  bool found = false;
  for (const JsonValue& d : snapshot.find("udp")->find("decodes")->as_array()) found = found || d == newest;
  EXPECT_TRUE(found) << state.outcome.text;

  // Leaving demo mode stops every demo feed; shutting down leaves nothing running.
  FakeAnswer off = h.call("set_demo", R"({"demo":false})");
  EXPECT_NE(off.outcome.text.find(R"("hotspots":[])"), std::string::npos);
  EXPECT_NE(off.outcome.text.find(R"("radios":[])"), std::string::npos);
  EXPECT_NE(off.outcome.text.find(R"("udp":{"configured":false,"host":null,"port":null,"link":"connecting")"),
            std::string::npos)
      << off.outcome.text;
  EXPECT_NE(off.outcome.text.find(R"("meshcore":{"configured":false,"host":null,"port":null,"link":"connecting")"),
            std::string::npos)
      << off.outcome.text;
  h.core->shutdown();
  const std::string after = h.call("get_state").outcome.text;
  EXPECT_EQ(after.find("demo-dmr"), std::string::npos);
  EXPECT_NE(after.find(R"("radios":[],)"), std::string::npos);
  EXPECT_NE(after.find(R"("udp":{"configured":false,"host":null,"port":null,"link":"offline")"), std::string::npos);
}

// A Core made with the program's own families and shut down leaves the rest of the program free
// to start processes: only the program's set-up makes a shutdown end every child for good.
TEST(CoreDemo, AShutDownCoreLeavesStartingProcessesToTheRest) {
  {
    CoreHarness h(R"({"demo":true})", [](const AppHandle& app) { return CoreDeps::production(app); });
    h.core->shutdown();
  }
  SpawnOptions o{"true", {}, {"PATH=/usr/bin:/bin"}};
  auto p = Process::spawn(o);
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p.value()->wait(), 0);
}

}  // namespace
}  // namespace harnwick
