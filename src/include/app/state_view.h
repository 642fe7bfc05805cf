// The whole state as the page sees it, and its compact JSON text: the answer of get_state,
// retry_now, set_demo and of every command that changes the settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hotspot-link/decodes/udp_view.h"
#include "hotspot-link/ftm400/ftm400_view.h"
#include "hotspot-link/hotspot_view.h"
#include "hotspot-link/meshcore/meshcore_view.h"
#include "hotspot-link/radio/radio_view.h"
#include "settings/records.h"

namespace harnwick {

class JsonWriter;

// The view of a decode listener, MeshCore client or FTM-400 reader that has no worker: not
// configured, "offline", every optional value absent, lists empty, counts 0, not demo.
template <class View>
View default_family_view() {
  View v;
  v.link = LinkState::Offline;
  return v;
}

// A copy: owns every text and list.
struct StateView {
  std::string version;
  bool demo = false;
  std::string key_path;       // the effective key path, as text
  std::string settings_path;  // as text
  std::optional<std::string> warning;
  std::vector<HotspotView> hotspots;  // one per running hotspot worker, in worker order
  std::vector<HotspotConfig> configs;  // the stored hotspots
  std::vector<RadioView> radios;       // one per running radio worker, in worker order
  std::vector<RadioConfig> radio_configs;
  std::optional<std::string> qrz_user;
  UdpView udp = default_family_view<UdpView>();
  MeshcoreView meshcore = default_family_view<MeshcoreView>();
  Ftm400View ftm400 = default_family_view<Ftm400View>();
  std::optional<std::string> callsign;
};

// Writes the snapshot as one object, keys in the page's order, absent values as null.
void write_state_view(JsonWriter& w, const StateView& s);
// The snapshot as one compact JSON text.
std::string state_view_json(const StateView& s);

}  // namespace harnwick
