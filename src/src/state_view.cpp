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
  w.key("radios").raw(s.radios_json);
  write_radio_configs(w, "radioConfigs", s.radio_configs);
  w.key("qrzUser").optional_string(s.qrz_user);
  w.key("udp").raw(s.udp_json);
  w.key("meshcore").raw(s.meshcore_json);
  w.key("ftm400").raw(s.ftm400_json);
  w.key("callsign").optional_string(s.callsign);
  w.end_object();
}

std::string state_view_json(const StateView& s) {
  JsonWriter w;
  write_state_view(w, s);
  return w.take();
}

}  // namespace harnwick
