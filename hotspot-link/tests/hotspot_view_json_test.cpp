/*
 * Pins the exact JSON text of a hotspot view. It covers the key order of hotspot_view_json, how
 * unset optionals become null, how strings are escaped and how non-finite floats are written. It
 * also checks that write_hotspot_view, called inside an outer JsonWriter, gives the same bytes as
 * the standalone text. full_view fills nearly every field, so one string comparison covers both
 * live calls, both heard calls and every top-level section. The other tests check a default view
 * and the smaller writers on their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/json_writer.h"
#include "hotspot-link/hotspot_view.h"

namespace harnwick {
namespace {

// The two live calls and the two heard calls are set up so that each optional is set in one and
// unset in the other. For example, slot is 2 against null, via is unset (null) against "", and
// lossPct is null against 60.
HotspotView full_view() {
  HotspotView v;
  v.id = "shack";
  v.name = "Shack \"Pi\"";
  v.host = "pi-star.local";
  v.link = LinkState::Online;
  v.link_detail = std::nullopt;
  v.auth_failed = false;
  v.state = HotspotState::OnAir;
  v.mode = "DMR";
  v.pi_time = "12:00:02";

  LiveCall live;
  live.callsign = "M0ABC";
  live.raw_callsign = "M0ABC-7";
  live.target = "TG 2350";
  live.mode = "DMR";
  live.origin = "network";
  live.slot = 2;
  live.since = "11:59:58";
  live.elapsed_ms = 4500;
  live.unresolved_id = false;
  live.target_name = "UK Wide";
  v.live.push_back(live);

  LiveCall ysf;
  ysf.callsign = "2345678";
  ysf.raw_callsign = "2345678";
  ysf.target = "DG-ID 0";
  ysf.mode = "YSF";
  ysf.origin = "rf";
  // An empty via is written as "" in the JSON and is not folded into null.
  ysf.via = "";
  ysf.since = "12:00:01";
  ysf.unresolved_id = true;
  v.live.push_back(ysf);

  v.net_down = NetDown{"11:58:00", 3};

  // The heard calls are pushed with seq 2 first and then seq 1, and the expected text lists them
  // in that order.
  HeardCall h2;
  h2.seq = 2;
  h2.time = "11:59:50";
  h2.callsign = "G4XYZ";
  h2.raw_callsign = "G4XYZ";
  h2.target = "Private 2341234";
  h2.mode = "DMR";
  h2.origin = "rf";
  h2.slot = 1;
  h2.duration_s = 1.2f;
  h2.ber_pct = 3.1f;
  h2.rssi_dbm = std::array<std::int32_t, 3>{-47, -45, -52};
  h2.lost = true;
  v.heard.push_back(h2);

  HeardCall h1;
  h1.seq = 1;
  h1.time = "11:59:40";
  h1.callsign = "F1ABC";
  h1.raw_callsign = "F1ABC";
  h1.target = "DG-ID 12";
  h1.mode = "YSF";
  h1.origin = "network";
  h1.via = "FCS00290";
  h1.duration_s = 0.5f;
  h1.loss_pct = 60;
  h1.fragment = true;
  h1.target_name = "UK-Fusion";
  v.heard.push_back(h1);

  v.unrecognised = 7;
  v.last_unrecognised = {"M: 2026-12-14 11:00:00.000 odd\tline", "F: caf\xC3\xA9 \x1b"};
  v.network = "BrandMeister";
  v.network_detail = "BM_2341_UK";
  v.room = "";
  v.dmr_address = "44.131.4.1";
  // The expected text needs 47.2f written as 47.2 and 0.1f as 0.1, not as their longer double
  // expansions. The unset disk value becomes "diskPct":null.
  v.health = PiHealth{47.2f, 0.1f, 123456, 37, std::nullopt};
  v.rx_hz = 430800000;
  v.tx_hz = 438000000;
  v.demo = false;
  return v;
}

TEST(HotspotViewJson, WritesEveryKeyInThePagesOrder) {
  // The é is spliced in as an ordinary literal between the raw pieces, so the expected output
  // carries those two bytes unescaped.
  const std::string expected =
      R"({"id":"shack","name":"Shack \"Pi\"","host":"pi-star.local","link":"online","linkDetail":null,)"
      R"("authFailed":false,"state":"onAir","mode":"DMR","piTime":"12:00:02","live":[)"
      R"({"callsign":"M0ABC","rawCallsign":"M0ABC-7","target":"TG 2350","mode":"DMR","origin":"network",)"
      R"("slot":2,"via":null,"since":"11:59:58","elapsedMs":4500,"unresolvedId":false,"targetName":"UK Wide"},)"
      R"({"callsign":"2345678","rawCallsign":"2345678","target":"DG-ID 0","mode":"YSF","origin":"rf",)"
      R"("slot":null,"via":"","since":"12:00:01","elapsedMs":0,"unresolvedId":true,"targetName":null}],)"
      R"("netDown":{"since":"11:58:00","attempts":3},"heard":[)"
      R"({"seq":2,"time":"11:59:50","callsign":"G4XYZ","rawCallsign":"G4XYZ","target":"Private 2341234",)"
      R"("mode":"DMR","origin":"rf","slot":1,"via":null,"durationS":1.2,"lossPct":null,"berPct":3.1,)"
      R"("rssiDbm":[-47,-45,-52],"fragment":false,"lost":true,"unresolvedId":false,"targetName":null},)"
      R"({"seq":1,"time":"11:59:40","callsign":"F1ABC","rawCallsign":"F1ABC","target":"DG-ID 12",)"
      R"("mode":"YSF","origin":"network","slot":null,"via":"FCS00290","durationS":0.5,"lossPct":60,)"
      R"("berPct":null,"rssiDbm":null,"fragment":true,"lost":false,"unresolvedId":false,"targetName":"UK-Fusion"}],)"
      R"("unrecognised":7,"lastUnrecognised":["M: 2026-12-14 11:00:00.000 odd\tline","F: caf)"
      "\xC3\xA9"
      R"( \u001b"],"network":"BrandMeister","networkDetail":"BM_2341_UK","room":"","dmrAddress":"44.131.4.1",)"
      R"("health":{"cpuTempC":47.2,"load1":0.1,"uptimeS":123456,"memPct":37,"diskPct":null},)"
      R"("rxHz":430800000,"txHz":438000000,"demo":false})";
  EXPECT_EQ(hotspot_view_json(full_view()), expected);
}

TEST(HotspotViewJson, NewViewHasNullsAndEmptyLists) {
  // Only the three texts and demo are set. Link and state then read "connecting", the lists are
  // [], unrecognised is 0 and every other optional is null.
  HotspotView v;
  v.id = "a";
  v.name = "b";
  v.host = "c";
  v.demo = true;
  EXPECT_EQ(hotspot_view_json(v),
            R"({"id":"a","name":"b","host":"c","link":"connecting","linkDetail":null,"authFailed":false,)"
            R"("state":"connecting","mode":null,"piTime":null,"live":[],"netDown":null,"heard":[],)"
            R"("unrecognised":0,"lastUnrecognised":[],"network":null,"networkDetail":null,"room":null,)"
            R"("dmrAddress":null,"health":null,"rxHz":null,"txHz":null,"demo":true})");
}

TEST(HotspotViewJson, NonFiniteFloatsAreNullAndStatesHaveTheirTexts) {
  HeardCall c;
  // NaN and infinity have no JSON form, so both must be written as null. The trailing comma in
  // each search shows that another key follows.
  c.duration_s = std::numeric_limits<float>::quiet_NaN();
  c.ber_pct = std::numeric_limits<float>::infinity();
  JsonWriter w;
  write_heard_call(w, c);
  EXPECT_NE(w.str().find(R"("durationS":null,)"), std::string::npos) << w.str();
  EXPECT_NE(w.str().find(R"("berPct":null,)"), std::string::npos) << w.str();

  JsonWriter h;
  // 62.0f keeps its ".0". memPct 0 and diskPct 100 show that a zero and a full value are written
  // as numbers, not treated as unset.
  write_pi_health(h, PiHealth{62.0f, std::nullopt, std::nullopt, 0, 100});
  EXPECT_EQ(h.str(), R"({"cpuTempC":62.0,"load1":null,"uptimeS":null,"memPct":0,"diskPct":100})");

  EXPECT_EQ(hotspot_state_text(HotspotState::Connecting), "connecting");
  EXPECT_EQ(hotspot_state_text(HotspotState::Offline), "offline");
  EXPECT_EQ(hotspot_state_text(HotspotState::Idle), "idle");
  EXPECT_EQ(hotspot_state_text(HotspotState::OnAir), "onAir");
  EXPECT_EQ(hotspot_state_text(HotspotState::NetworkDown), "networkDown");
}

TEST(HotspotViewJson, ViewInsideAListEqualsTheViewAlone) {
  // The snapshot's list element and the event payload must be the same text.
  const HotspotView v = full_view();
  JsonWriter w;
  // write_hotspot_view is called twice inside an open array. The writer has to place the comma
  // between the elements itself, so the result is the standalone text twice, joined by one comma.
  w.begin_object().key("hotspots").begin_array();
  write_hotspot_view(w, v);
  write_hotspot_view(w, v);
  w.end_array().end_object();
  const std::string one = hotspot_view_json(v);
  EXPECT_EQ(w.str(), R"({"hotspots":[)" + one + "," + one + "]}");
}

}  // namespace
}  // namespace harnwick
