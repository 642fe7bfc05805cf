// What the page sees of the FTM-400 reader: its link, the radio's own GPS position and the APRS
// stations it heard, and their compact JSON form (the "ftm-update" payload and the state
// snapshot's `ftm400` member).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hotspot-link/update_callback.h"
#include "settings/link_state.h"

namespace harnwick {

class JsonWriter;

struct GpsView {
  bool fix = false;
  std::optional<double> lat;
  std::optional<double> lon;
  std::optional<std::string> grid;  // six-character locator, only with a fix and both coordinates
  std::optional<double> alt_m;
  std::optional<double> speed_kmh;
  std::optional<double> course_deg;
  std::optional<std::uint8_t> sats;
  std::optional<std::string> utc;

  bool operator==(const GpsView&) const = default;
};

// One APRS packet heard.
struct AprsEntry {
  std::uint64_t seq = 0;
  std::string time;  // HH:MM:SS UTC when it was handled
  std::string call;
  std::string kind;  // "position", "message" or "other"
  std::optional<double> distance_km;  // both present or both absent
  std::optional<double> bearing_deg;
  std::string text;

  bool operator==(const AprsEntry&) const = default;
};

struct Ftm400View {
  bool configured = false;
  std::optional<std::string> port;
  std::optional<std::uint32_t> baud;
  LinkState link = LinkState::Connecting;
  std::optional<std::string> link_detail;
  bool quiet = false;
  std::optional<GpsView> gps;
  std::vector<AprsEntry> heard;  // newest first, at most 40
  std::uint64_t lines = 0;
  std::vector<std::string> unrecognised;  // newest first, at most 6
  bool demo = false;

  bool operator==(const Ftm400View&) const = default;
};

// The FTM-400 family's publisher: one view per call, sent as "ftm-update".
using Ftm400UpdateCallback = UpdateCallback<Ftm400View>;

// Compact JSON writers: every key always present, in the page's order, absent values as null.
// Each writes one value (an object) at the writer's current position.
void write_gps_view(JsonWriter& w, const GpsView& g);
void write_aprs_entry(JsonWriter& w, const AprsEntry& e);
void write_ftm400_view(JsonWriter& w, const Ftm400View& v);

// The view as one compact JSON text.
std::string ftm400_view_json(const Ftm400View& v);

}  // namespace harnwick
