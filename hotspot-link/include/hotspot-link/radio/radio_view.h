// What the page sees of one radio, and its compact JSON form (the "radio-update" payload and the
// elements of the state snapshot's radio list).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "hotspot-link/radio/rig_reading.h"
#include "hotspot-link/update_callback.h"
#include "settings/link_state.h"

namespace harnwick {

class JsonWriter;

struct RadioView {
  std::string id;
  std::string name;
  std::string source;  // "OmniRig rig {n}" or "UDP port {port}"
  LinkState link = LinkState::Connecting;
  std::optional<std::string> link_detail;
  std::optional<std::uint64_t> freq_hz;
  std::optional<std::string> mode;
  std::optional<std::string> band;
  bool transmitting = false;
  std::optional<std::string> rig_status;
  std::optional<std::string> rig_type;
  std::optional<std::uint64_t> freq_a_hz;
  std::optional<std::uint64_t> freq_b_hz;
  std::optional<Vfo> rx_vfo;
  std::optional<Vfo> tx_vfo;
  bool split = false;
  bool stale = false;
  bool demo = false;

  bool operator==(const RadioView&) const = default;
};

// The radio family's publisher: one view per call, sent as "radio-update".
using RadioUpdateCallback = UpdateCallback<RadioView>;

// Writes the view as one JSON object (18 keys in the page's order, absent values as null) at the
// writer's current position.
void write_radio_view(JsonWriter& w, const RadioView& v);

// The view as one compact JSON text.
std::string radio_view_json(const RadioView& v);

}  // namespace harnwick
