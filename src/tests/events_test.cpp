#include "app/events.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/state_view.h"
#include "common/json_value.h"
#include "fake_shell.h"
#include "hotspot-link/engine.h"
#include "sample_views.h"

namespace harnwick {
namespace {

HotspotView sample_view(std::string id) {
  HotspotConfig config{id, "Loft \"Pi\"", "192.168.1.50", "pi-star", std::nullopt, true};
  HotspotEngine engine(config, false);
  engine.set_link_state(LinkState::Offline, "Could not resolve \u00e9\t host.", true);
  return engine.snapshot(std::chrono::steady_clock::now());
}

// Each of the five callbacks sends its view once under its own name, for the item it describes
// (a hotspot's or a radio's id, nothing for a whole part), and the payload is, byte for byte, that
// view's part of a snapshot holding the same views.
TEST(Events, EachPayloadIsItsSnapshotPartByteForByte) {
  auto sink = std::make_shared<RecordingSink>();
  const AppHandle app(sink, nullptr);
  StateView s;
  s.hotspots = {sample_view("loft")};
  s.radios = {sample_radio_view("rig")};
  s.udp = sample_udp_view(2);
  s.udp.decodes[0].message = "CQ \"DX\" \x1b";
  s.meshcore = sample_meshcore_view(1, 1);
  s.ftm400 = sample_ftm400_view(1);
  make_hotspot_update_callback(app)(s.hotspots[0]);
  make_radio_update_callback(app)(s.radios[0]);
  make_udp_update_callback(app)(s.udp);
  make_mesh_update_callback(app)(s.meshcore);
  make_ftm_update_callback(app)(s.ftm400);
  const std::string state = state_view_json(s);

  struct Case {
    const char* event;
    const char* item;
    const char* before;  // what precedes the payload in the snapshot
    const char* after;   // and what follows it
  };
  const Case cases[] = {
      {"hotspot-update", "loft", "\"hotspots\":[", "],\"configs\":"},
      {"radio-update", "rig", "\"radios\":[", "],\"radioConfigs\":"},
      {"udp-update", "", "\"udp\":", ",\"meshcore\":"},
      {"mesh-update", "", "\"meshcore\":", ",\"ftm400\":"},
      {"ftm-update", "", "\"ftm400\":", ",\"callsign\":"},
  };
  ASSERT_EQ(sink->events().size(), std::size(cases));
  for (const Case& c : cases) {
    const auto sent = sink->named(c.event);
    ASSERT_EQ(sent.size(), 1u) << c.event;
    EXPECT_EQ(sent[0].item, c.item) << c.event;
    const std::string& payload = sent[0].payload;
    EXPECT_NE(state.find(c.before + payload + c.after), std::string::npos) << c.event << ": " << payload;
    EXPECT_TRUE(JsonValue::parse(payload)) << c.event;
  }
}

TEST(HotspotUpdate, TwoWorkersPublishingAtOnceBothArrive) {
  auto sink = std::make_shared<RecordingSink>();
  HotspotUpdateCallback publish = make_hotspot_update_callback(AppHandle(sink, nullptr));
  std::thread a([&] { for (int i = 0; i < 50; ++i) publish(sample_view("a")); });
  std::thread b([&] { for (int i = 0; i < 50; ++i) publish(sample_view("b")); });
  a.join();
  b.join();
  EXPECT_EQ(sink->named("hotspot-update").size(), 100u);
}

TEST(HotspotUpdate, PublishingAfterTheWindowHasGoneReturnsNormally) {
  struct Gone : EventSink {
    void emit(std::string_view, std::string_view, std::string) override { throw std::runtime_error("no window"); }
  };
  EXPECT_NO_THROW(make_hotspot_update_callback(AppHandle())(sample_view("a")));
  EXPECT_NO_THROW(make_hotspot_update_callback(AppHandle(std::make_shared<Gone>(), nullptr))(sample_view("b")));
}

}  // namespace
}  // namespace harnwick
