// What the page sees of the decode listener (the sender's status and its latest decodes), and
// the compact JSON form of it (the "udp-update" payload and the state snapshot's `udp` member).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hotspot-link/update_callback.h"
#include "settings/link_state.h"

namespace harnwick {

class JsonWriter;

struct DecodeEntry {
  std::uint64_t seq = 0;  // 1 for the first decode since the listener started
  std::string time;       // HH:MM:SS (UTC)
  std::int32_t snr = 0;
  float dt = 0.0f;
  std::uint32_t df = 0;
  std::string mode;
  std::string message;  // trimmed

  bool operator==(const DecodeEntry&) const = default;
};

struct UdpView {
  bool configured = false;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;  // present exactly when host is
  LinkState link = LinkState::Connecting;
  std::optional<std::string> link_detail;
  std::optional<std::string> program;
  std::optional<std::string> mode;
  std::optional<std::uint64_t> dial_hz;
  std::optional<std::string> band;
  bool transmitting = false;
  bool stale = false;
  std::vector<DecodeEntry> decodes;  // newest first, at most 60
  bool demo = false;

  bool operator==(const UdpView&) const = default;
};

// The decode listener's publisher: one view per call, sent as "udp-update".
using UdpUpdateCallback = UpdateCallback<UdpView>;

// Compact JSON writers: every key always present, in the page's order, absent values as null.
// Each writes one object at the writer's current position.
void write_decode_entry(JsonWriter& w, const DecodeEntry& d);
void write_udp_view(JsonWriter& w, const UdpView& v);

// The view as one compact JSON text.
std::string udp_view_json(const UdpView& v);

}  // namespace harnwick
