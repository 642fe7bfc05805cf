/*
 * Pins state_view_json's exact output for two radios and a decode listener, so any change to key
 * order, null handling or float handling shows up as a mismatch.
 */
#include "app/state_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sample_views.h"

namespace harnwick {
namespace {

// The radio list and the decode listener as the page reads them: keys in order, absent values
// null, a non-finite time offset null, the stored radio's source as a tagged object next to the
// view's source label.
TEST(StateViewJson, RadiosAndDecodesByteForByte) {
  StateView s;
  s.version = "0.0.24";
  s.key_path = "/k";
  s.settings_path = "/s.json";
  // Unset optional fields come out as null and unset flags as false. The default link is written
  // as "connecting", and the source label is copied as given.
  RadioView bare;
  bare.id = "demo-hf";
  bare.name = "Demo";
  bare.source = "OmniRig rig 1";
  bare.demo = true;
  s.radios = {sample_radio_view("rig"), bare};
  // Only "rig" has a stored config. radioConfigs writes its source as {"kind":"udp","port":2237},
  // while the view's source is the label "UDP port 2237".
  s.radio_configs = {RadioConfig{"rig", "IC-705", RadioSourceConfig::udp(2237), true}};
  s.udp = sample_udp_view(1);
  // A NaN offset must be written as null, since bare NaN is not valid JSON.
  s.udp.decodes[0].dt = std::nanf("");
  s.callsign = "GM4QXZ";
  // Parts left at their defaults still appear in full: empty lists, a null warning and qrzUser,
  // and meshcore and ftm400 unconfigured with null fields.
  const std::string want =
      R"({"version":"0.0.24","demo":false,"keyPath":"/k","settingsPath":"/s.json","warning":null,"hotspots":[],)"
      R"("configs":[],"radios":[{"id":"rig","name":"IC-705","source":"UDP port 2237","link":"online",)"
      R"("linkDetail":null,"freqHz":14074000,"mode":"USB","band":"20m","transmitting":false,"rigStatus":"On-line",)"
      R"("rigType":"IC-705","freqAHz":14074000,"freqBHz":7074000,"rxVfo":"A","txVfo":"B","split":true,"stale":false,)"
      R"("demo":false},{"id":"demo-hf","name":"Demo","source":"OmniRig rig 1","link":"connecting","linkDetail":null,)"
      R"("freqHz":null,"mode":null,"band":null,"transmitting":false,"rigStatus":null,"rigType":null,"freqAHz":null,)"
      R"("freqBHz":null,"rxVfo":null,"txVfo":null,"split":false,"stale":false,"demo":true}],)"
      R"("radioConfigs":[{"id":"rig","name":"IC-705","source":{"kind":"udp","port":2237},"enabled":true}],)"
      R"("qrzUser":null,"udp":{"configured":true,"host":"127.0.0.1","port":2237,"link":"online","linkDetail":null,)"
      R"("program":"WSJT-X","mode":"FT8","dialHz":14074000,"band":"20m","transmitting":false,"stale":false,)"
      R"("decodes":[{"seq":1,"time":"10:42:15","snr":-12,"dt":null,"df":1234,"mode":"~","message":"CQ GM4QXZ IO85"}],)"
      R"("demo":false},"meshcore":{"configured":false,"host":null,"port":null,"link":"offline","linkDetail":null,)"
      R"("nodeName":null,"freqMhz":null,"bwKhz":null,"sf":null,"batteryMv":null,"contacts":0,"repeaters":0,)"
      R"("companions":0,"nodes":[],"messages":[],"readsMessages":false,"demo":false},"ftm400":{"configured":false,)"
      R"("port":null,"baud":null,"link":"offline","linkDetail":null,"quiet":false,"gps":null,"heard":[],"lines":0,)"
      R"("unrecognised":[],"demo":false},"callsign":"GM4QXZ"})";
  EXPECT_EQ(state_view_json(s), want);
}

}  // namespace
}  // namespace harnwick
