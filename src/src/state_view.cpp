#include "app/state_view.h"

#include "common/json_writer.h"
#include "settings/settings_writer.h"

namespace harnwick {

void write_state_view(JsonWriter& w, const StateView& s) {
  w.begin_object();
  w.key("version").string(s.version);
  w.key("demo").boolean(s.demo);
  w.key("keyPath").string(s.key_path);
  w.key("settingsPath").string(s.settings_path);
  w.key("warning").optional_string(s.warning);
  w.key("hotspots").begin_array();
  for (const HotspotView& h : s.hotspots) write_hotspot_view(w, h);
  w.end_array();
  write_hotspot_configs(w, "configs", s.configs);
  w.key("radios").begin_array();
  for (const RadioView& r : s.radios) write_radio_view(w, r);
  w.end_array();
  write_radio_configs(w, "radioConfigs", s.radio_configs);
  w.key("qrzUser").optional_string(s.qrz_user);
  w.key("udp");
  write_udp_view(w, s.udp);
  w.key("meshcore");
  write_meshcore_view(w, s.meshcore);
  w.key("ftm400");
  write_ftm400_view(w, s.ftm400);
  w.key("callsign").optional_string(s.callsign);
  w.end_object();
}

namespace {

// A generous bound on the snapshot's text, from its list sizes, so that the writer allocates
// its buffer once instead of growing (and page-faulting through) a fresh one step by step.
std::size_t expected_size(const StateView& s) {
  std::size_t n = 4096 + s.configs.size() * 256 + s.radio_configs.size() * 192 + s.radios.size() * 512;
  for (const HotspotView& h : s.hotspots) {
    n += 1024 + h.live.size() * 384 + h.heard.size() * 512 + h.last_unrecognised.size() * 160;
  }
  n += s.udp.decodes.size() * 160 + s.meshcore.nodes.size() * 96 + s.meshcore.messages.size() * 224;
  n += s.ftm400.heard.size() * 256 + s.ftm400.unrecognised.size() * 160;
  return n;
}

}  // namespace

std::string state_view_json(const StateView& s) {
  JsonWriter w;
  w.reserve(expected_size(s));
  write_state_view(w, s);
  return w.take();
}

}  // namespace harnwick
