// The JSON forms of the stored records, as written to settings.json (pretty) and to the page
// (compact). Every member is written in record order; an absent optional value is null.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/records.h"

namespace harnwick {

class JsonWriter;

// Each appends one record as the next value of `w`, in the writer's own layout.
void write_hotspot_config(JsonWriter& w, const HotspotConfig& h);
void write_radio_source_config(JsonWriter& w, const RadioSourceConfig& s);  // "kind" first
void write_radio_config(JsonWriter& w, const RadioConfig& r);
void write_udp_config(JsonWriter& w, const UdpConfig& u);
void write_qrz_creds(JsonWriter& w, const QrzCreds& q);
void write_mesh_config(JsonWriter& w, const MeshConfig& m);
void write_ftm_config(JsonWriter& w, const FtmConfig& f);
void write_settings(JsonWriter& w, const Settings& s);

// The whole text of settings.json: pretty layout, no line feed after the final "}".
std::string settings_json_text(const Settings& s);

// Appends the member `key` holding the stored hotspot list (an array, "[]" when empty) to the
// object being written. The snapshot writes it as "configs".
void write_hotspot_configs(JsonWriter& w, std::string_view key, const std::vector<HotspotConfig>& list);
// The same for the stored radio list (the snapshot's "radioConfigs").
void write_radio_configs(JsonWriter& w, std::string_view key, const std::vector<RadioConfig>& list);

}  // namespace harnwick
