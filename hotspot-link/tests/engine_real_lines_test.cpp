// The engine against log lines that real hotspots wrote (gathered from public bug reports,
// dashboards and one day of a 2025 WPSD hotspot's log). The file sits in tests/real-lines and is
// read at run time; the build passes its path in.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_value.h"
#include "hotspot-link/engine.h"

#ifndef HARNWICK_REAL_LINES
#error "HARNWICK_REAL_LINES names the file of real log lines (see hotspot-link/CMakeLists.txt)"
#endif

namespace harnwick {
namespace {

const MonoInstant kT0 = MonoInstant{} + std::chrono::hours(1000);

// Every "line" of the file, in its order. Fails the test when the file is missing or unreadable.
std::vector<std::string> real_lines() {
  std::ifstream in(HARNWICK_REAL_LINES, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing " << HARNWICK_REAL_LINES;
  std::vector<std::string> out;
  for (std::string row; std::getline(in, row);) {
    auto parsed = JsonValue::parse(row);
    EXPECT_TRUE(parsed.ok()) << row;
    if (!parsed.ok()) continue;
    const JsonValue* line = parsed.value().find("line");
    EXPECT_TRUE(line != nullptr && line->kind() == JsonValue::Kind::String) << row;
    if (line != nullptr && line->kind() == JsonValue::Kind::String) out.push_back(line->as_string());
  }
  return out;
}

// The lines that contain `needle`; fails the test when there is none.
std::vector<std::string> lines_with(std::string_view needle) {
  std::vector<std::string> out;
  for (std::string& l : real_lines()) {
    if (l.find(needle) != std::string::npos) out.push_back(std::move(l));
  }
  EXPECT_FALSE(out.empty()) << "no real line holds " << needle;
  return out;
}

// "M: YYYY-MM-DD HH:MM:SS.mmm " of a real line.
std::string stamp_of(const std::string& line) { return line.substr(0, 27); }

HotspotEngine online_engine() {
  HotspotEngine e("shack", "Shack", "pi.local", false);
  e.handle_line("#LIVE", kT0);
  return e;
}

TEST(RealLines, DmrNetworkWatchdogEndsTheCallOnItsSlotAsLost) {
  for (const std::string& watchdog : lines_with("DMR Slot 2, network watchdog has expired, ")) {
    SCOPED_TRACE(watchdog);
    HotspotEngine e = online_engine();
    e.handle_line(stamp_of(watchdog) + "DMR Slot 1, received network voice header from G4XYZ to TG 91", kT0);
    e.handle_line(stamp_of(watchdog) + "DMR Slot 2, received network voice header from M0ABC-12 to TG 2350", kT0);
    EXPECT_TRUE(e.handle_line(watchdog, kT0));

    const HotspotView v = e.snapshot(kT0);
    ASSERT_EQ(v.live.size(), 1u);
    EXPECT_EQ(v.live[0].callsign, "G4XYZ");  // the other slot goes on
    ASSERT_EQ(v.heard.size(), 1u);
    const HeardCall& c = v.heard[0];
    EXPECT_EQ(c.raw_callsign, "M0ABC-12");
    EXPECT_EQ(c.target, "TG 2350");
    EXPECT_EQ(c.slot, 2);
    EXPECT_EQ(c.origin, "network");
    EXPECT_TRUE(c.lost);
    EXPECT_EQ(c.time, watchdog.substr(14, 8));
    EXPECT_EQ(v.unrecognised, 0u);
    // The statistics are the watchdog line's own.
    const std::string stats = watchdog.substr(watchdog.find("expired, ") + 9);
    EXPECT_EQ(c.duration_s, std::stof(stats));
    EXPECT_EQ(c.loss_pct, std::stoul(stats.substr(stats.find(", ") + 2)));
    EXPECT_EQ(c.ber_pct, 0.0f);

    // With nothing on air on that slot, the line changes nothing and is not counted.
    HotspotEngine idle = online_engine();
    idle.handle_line(stamp_of(watchdog) + "DMR Slot 1, received network voice header from G4XYZ to TG 91", kT0);
    idle.handle_line(watchdog, kT0);
    EXPECT_TRUE(idle.heard.empty());
    EXPECT_EQ(idle.tracker.active.size(), 1u);
    EXPECT_EQ(idle.unrecognised_count, 0u);
  }
}

TEST(RealLines, YsfNetworkWatchdogEndsTheYsfCallAsLost) {
  for (const std::string& watchdog : lines_with("YSF, network watchdog has expired, ")) {
    SCOPED_TRACE(watchdog);
    HotspotEngine e = online_engine();
    e.handle_line(stamp_of(watchdog) + "DMR Slot 2, received network voice header from G4XYZ to TG 91", kT0);
    e.handle_line(stamp_of(watchdog) + "YSF, received network data from F1ABC      to DG-ID 0 at FCS00290  ", kT0);
    e.handle_line(watchdog, kT0);
    const HotspotView v = e.snapshot(kT0);
    ASSERT_EQ(v.heard.size(), 1u);
    EXPECT_EQ(v.heard[0].callsign, "F1ABC");
    EXPECT_EQ(v.heard[0].mode, "YSF");
    EXPECT_EQ(v.heard[0].via, "FCS00290");
    EXPECT_TRUE(v.heard[0].lost);
    ASSERT_EQ(v.live.size(), 1u);
    EXPECT_EQ(v.live[0].mode, "DMR");

    HotspotEngine idle = online_engine();
    idle.handle_line(watchdog, kT0);
    EXPECT_TRUE(idle.heard.empty());
    EXPECT_EQ(idle.unrecognised_count, 0u);
  }
}

TEST(RealLines, NetworkLateEntryPutsTheCallOnAir) {
  for (const std::string& late : lines_with("DMR Slot 2, received network late entry from ")) {
    SCOPED_TRACE(late);
    HotspotEngine e = online_engine();
    EXPECT_TRUE(e.handle_line(late, kT0));
    const HotspotView v = e.snapshot(kT0);
    ASSERT_EQ(v.live.size(), 1u);
    EXPECT_EQ(v.live[0].origin, "network");
    EXPECT_EQ(v.live[0].slot, 2);
    EXPECT_EQ(v.live[0].since, late.substr(14, 8));
    const std::string caller_part = late.substr(late.find(" from ") + 6);
    EXPECT_EQ(v.live[0].raw_callsign, caller_part.substr(0, caller_part.find(" to ")));
    EXPECT_EQ(v.live[0].target, caller_part.substr(caller_part.find(" to ") + 4));
    EXPECT_EQ(v.unrecognised, 0u);
  }
}

TEST(RealLines, TalkerAliasLinesOfBothWordingsAreNotCounted) {
  std::vector<std::string> aliases = lines_with(", Talker Alias \"");
  for (std::string& old : lines_with("DMR Talker Alias (")) aliases.push_back(std::move(old));
  HotspotEngine e = online_engine();
  for (const std::string& alias : aliases) {
    SCOPED_TRACE(alias);
    EXPECT_FALSE(e.handle_line(alias, kT0));
    EXPECT_EQ(e.unrecognised_count, 0u);
  }
}

}  // namespace
}  // namespace harnwick
