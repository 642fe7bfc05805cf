#include "app/events.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/state_view.h"
#include "common/json_value.h"
#include "fake_shell.h"
#include "hotspot-link/engine.h"

namespace harnwick {
namespace {

HotspotView sample_view(std::string id) {
  HotspotConfig config{id, "Loft \"Pi\"", "192.168.1.50", "pi-star", std::nullopt, true};
  HotspotEngine engine(config, false);
  engine.set_link_state(LinkState::Offline, "Could not resolve \u00e9\t host.", true);
  return engine.snapshot(std::chrono::steady_clock::now());
}

TEST(HotspotUpdate, PayloadIsTheSnapshotElementByteForByte) {
  auto sink = std::make_shared<RecordingSink>();
  HotspotUpdateCallback publish = make_hotspot_update_callback(AppHandle(sink, nullptr));
  const HotspotView view = sample_view("loft");
  publish(view);
  ASSERT_EQ(sink->events().size(), 1u);
  EXPECT_EQ(sink->events()[0].name, "hotspot-update");
  StateView s;
  s.hotspots = {view};
  s.radios_json = s.udp_json = s.meshcore_json = s.ftm400_json = "null";
  const std::string state = state_view_json(s);
  EXPECT_NE(state.find("\"hotspots\":[" + sink->events()[0].payload + "]"), std::string::npos);
  EXPECT_TRUE(JsonValue::parse(sink->events()[0].payload));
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
    void emit(std::string_view, std::string) override { throw std::runtime_error("no window"); }
  };
  EXPECT_NO_THROW(make_hotspot_update_callback(AppHandle())(sample_view("a")));
  EXPECT_NO_THROW(make_hotspot_update_callback(AppHandle(std::make_shared<Gone>(), nullptr))(sample_view("b")));
}

}  // namespace
}  // namespace harnwick
