// What the page sees of the MeshCore companion radio: the view record with its nodes and
// messages, and their compact JSON form (the "mesh-update" payload and the snapshot's
// `meshcore` member). Plain values; the writers keep no state and take no lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hotspot-link/update_callback.h"
#include "settings/link_state.h"

namespace harnwick {

class JsonWriter;

// One heard node.
struct MeshNode {
  std::string name;
  std::string kind;  // "companion", "repeater", "room", "sensor" or "node"
  std::optional<std::uint64_t> heard_ago_s;  // none when the radio gave no advert time

  bool operator==(const MeshNode&) const = default;
};

// One received message.
struct MeshMessage {
  std::uint64_t seq = 0;
  std::string time;  // HH:MM (UTC) of the sender's timestamp
  std::string from;
  bool direct = true;
  std::string text;
  std::optional<float> snr_db;

  bool operator==(const MeshMessage&) const = default;
};

struct MeshcoreView {
  bool configured = false;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  LinkState link = LinkState::Connecting;
  std::optional<std::string> link_detail;
  std::optional<std::string> node_name;
  std::optional<double> freq_mhz;
  std::optional<double> bw_khz;
  std::optional<std::uint8_t> sf;
  std::optional<std::uint16_t> battery_mv;
  std::uint32_t contacts = 0;
  std::uint32_t repeaters = 0;
  std::uint32_t companions = 0;
  std::vector<MeshNode> nodes;        // most recent advert first, at most 30
  std::vector<MeshMessage> messages;  // newest first, at most 40
  bool reads_messages = false;
  bool demo = false;

  bool operator==(const MeshcoreView&) const = default;
};

// The MeshCore family's publisher, sent as "mesh-update".
using MeshcoreUpdateCallback = UpdateCallback<MeshcoreView>;

// Compact JSON writers: every key always present, in the page's order, absent values as null.
// Each writes one object at the writer's current position.
void write_mesh_node(JsonWriter& w, const MeshNode& n);
void write_mesh_message(JsonWriter& w, const MeshMessage& m);
void write_meshcore_view(JsonWriter& w, const MeshcoreView& v);

// The view as one compact JSON text.
std::string meshcore_view_json(const MeshcoreView& v);

}  // namespace harnwick
