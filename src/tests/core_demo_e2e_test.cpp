// The Core with the program's own families in demo mode, driven through the fake shell.
#include <gtest/gtest.h>

#include "common/json_value.h"
#include "core_harness.h"

namespace harnwick {
namespace {

TEST(CoreDemo, EventsCarryTheViewsThatGetStateShows) {
  CoreHarness h(R"({"demo":true})", [](const AppHandle& app) { return CoreDeps::production(app); });
  ASSERT_TRUE(h.shell.sink().wait_for("hotspot-update"));
  ASSERT_TRUE(h.shell.sink().wait_for("mesh-update"));
  ASSERT_TRUE(h.shell.sink().wait_for("ftm-update"));
  FakeAnswer state = h.call("get_state");
  ASSERT_TRUE(state.outcome.ok) << state.outcome.text;
  auto parsed = JsonValue::parse(state.outcome.text);
  ASSERT_TRUE(parsed) << parsed.error();
  const JsonValue* hotspots = parsed.value().find("hotspots");
  ASSERT_NE(hotspots, nullptr);
  ASSERT_EQ(hotspots->as_array().size(), 2u);
  EXPECT_EQ(hotspots->as_array()[0].find("id")->as_string(), "demo-dmr");
  EXPECT_EQ(hotspots->as_array()[1].find("id")->as_string(), "demo-ysf");
  EXPECT_TRUE(parsed.value().find("configs")->as_array().empty());
  const JsonValue* mesh = parsed.value().find("meshcore");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(*mesh->find("demo"), JsonValue::boolean(true));
  EXPECT_EQ(*parsed.value().find("ftm400")->find("demo"), JsonValue::boolean(true));

  // Every event is one valid hotspot view of a hotspot that the state lists, with the same
  // fixed fields.
  for (const RecordedEvent& e : h.shell.sink().events()) {
    auto payload = JsonValue::parse(e.payload);
    ASSERT_TRUE(payload) << payload.error();
    if (e.name == "mesh-update" || e.name == "ftm-update") {
      // The whole view, with the keys of the snapshot's member, from the demo feed.
      const JsonValue* member = parsed.value().find(e.name == "mesh-update" ? "meshcore" : "ftm400");
      ASSERT_EQ(payload.value().as_object().size(), member->as_object().size());
      for (std::size_t i = 0; i < member->as_object().size(); ++i) {
        EXPECT_EQ(payload.value().as_object()[i].first, member->as_object()[i].first);
      }
      EXPECT_EQ(*payload.value().find("demo"), JsonValue::boolean(true));
      continue;
    }
    EXPECT_EQ(e.name, "hotspot-update");
    ASSERT_TRUE(payload) << payload.error();
    const std::string& id = payload.value().find("id")->as_string();
    bool listed = false;
    for (const JsonValue& v : hotspots->as_array()) {
      if (v.find("id")->as_string() != id) continue;
      listed = true;
      for (const char* key : {"name", "host", "demo"}) EXPECT_EQ(*v.find(key), *payload.value().find(key)) << key;
      EXPECT_EQ(v.as_object().size(), payload.value().as_object().size());
    }
    EXPECT_TRUE(listed) << id;
  }

  // Leaving demo mode stops the demo hotspots and the demo MeshCore feed; shutting down leaves
  // nothing running.
  FakeAnswer off = h.call("set_demo", R"({"demo":false})");
  EXPECT_NE(off.outcome.text.find(R"("hotspots":[])"), std::string::npos);
  EXPECT_NE(off.outcome.text.find(R"("meshcore":{"configured":false,"host":null,"port":null,"link":"connecting")"),
            std::string::npos)
      << off.outcome.text;
  h.core->shutdown();
  EXPECT_EQ(h.call("get_state").outcome.text.find("demo-dmr"), std::string::npos);
}

}  // namespace
}  // namespace harnwick
