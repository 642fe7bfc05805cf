// The whole state as the page sees it, and its compact JSON text: the answer of get_state,
// retry_now, set_demo and of every command that changes the settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hotspot-link/hotspot_view.h"
#include "settings/records.h"

namespace harnwick {

class JsonWriter;

// A copy: owns every text and list. The parts of the families held through WorkerFamily are
// kept as the JSON text their family wrote (`radios` an array, the other three one object each).
struct StateView {
  std::string version;
  bool demo = false;
  std::string key_path;       // the effective key path, as text
  std::string settings_path;  // as text
  std::optional<std::string> warning;
  std::vector<HotspotView> hotspots;  // one per running hotspot worker, in worker order
  std::vector<HotspotConfig> configs;  // the stored hotspots
  std::string radios_json;             // array of the radio views
  std::vector<RadioConfig> radio_configs;
  std::optional<std::string> qrz_user;
  std::string udp_json;       // the decode listener's view
  std::string meshcore_json;  // the MeshCore client's view
  std::string ftm400_json;    // the FTM-400 reader's view
  std::optional<std::string> callsign;
};

// Writes the snapshot as one object, keys in the page's order, absent values as null.
void write_state_view(JsonWriter& w, const StateView& s);
std::string state_view_json(const StateView& s);

}  // namespace harnwick
