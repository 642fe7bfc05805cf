/*
 * Pins the exact JSON text that meshcore_view_json writes for a MeshcoreView: every key in a fixed
 * order, null for each unset optional, string escaping, and null for an SNR that is not finite.
 */
#include "hotspot-link/meshcore/meshcore_view.h"

#include <gtest/gtest.h>

#include <limits>

namespace harnwick {
namespace {

TEST(MeshcoreViewJson, DefaultViewWritesEveryKeyWithNulls) {
  // A default view still writes every optional key, as null, with link "connecting", zero counts,
  // empty arrays and false flags.
  EXPECT_EQ(meshcore_view_json(MeshcoreView{}),
            R"({"configured":false,"host":null,"port":null,"link":"connecting","linkDetail":null,)"
            R"("nodeName":null,"freqMhz":null,"bwKhz":null,"sf":null,"batteryMv":null,"contacts":0,)"
            R"("repeaters":0,"companions":0,"nodes":[],"messages":[],"readsMessages":false,"demo":false})");
}

TEST(MeshcoreViewJson, FullViewInKeyOrder) {
  MeshcoreView v;
  v.configured = true;
  v.host = "192.168.1.60";
  v.port = 5000;
  v.link = LinkState::Offline;
  v.link_detail = "The radio closed the connection.";
  v.node_name = "GM4QXZ \"Home\"";
  v.freq_mhz = 869.525;
  v.bw_khz = 62.5;
  v.sf = 8;
  v.battery_mv = 4070;
  v.contacts = 3;
  v.repeaters = 2;
  v.companions = 1;
  v.nodes = {{"Hill", "repeater", 120}, {"Quiet", "node", std::nullopt}};
  v.messages = {{2, "01:00", "Channel 0", false, "tab\there\x1b", std::numeric_limits<float>::quiet_NaN()},
                {1, "23:59", "a1b2c3d4e5f6", true, "caf\xC3\xA9", std::nullopt}};
  // Overwrites the NaN given above, so the first message's snrDb is expected as -2.5.
  v.messages[0].snr_db = -2.5f;
  v.reads_messages = true;
  v.demo = false;
  EXPECT_EQ(meshcore_view_json(v),
            R"({"configured":true,"host":"192.168.1.60","port":5000,"link":"offline",)"
            R"("linkDetail":"The radio closed the connection.","nodeName":"GM4QXZ \"Home\"","freqMhz":869.525,)"
            R"("bwKhz":62.5,"sf":8,"batteryMv":4070,"contacts":3,"repeaters":2,"companions":1,)"
            R"("nodes":[{"name":"Hill","kind":"repeater","heardAgoS":120},{"name":"Quiet","kind":"node","heardAgoS":null}],)"
            R"("messages":[{"seq":2,"time":"01:00","from":"Channel 0","direct":false,"text":"tab\there\u001b","snrDb":-2.5},)"
            R"({"seq":1,"time":"23:59","from":"a1b2c3d4e5f6","direct":true,"text":"café","snrDb":null}],)"
            R"("readsMessages":true,"demo":false})");
}

// Infinity, like NaN, has no JSON number form; only the presence of the null key is checked.
TEST(MeshcoreViewJson, NonFiniteSnrIsNull) {
  MeshcoreView v;
  v.messages = {{1, "00:00", "?", true, "", std::numeric_limits<float>::infinity()}};
  EXPECT_NE(meshcore_view_json(v).find(R"("snrDb":null)"), std::string::npos);
}

}  // namespace
}  // namespace harnwick
