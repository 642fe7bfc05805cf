// What the page sees of one hotspot: the view record with its calls, network-down state and
// Pi health figures, and their compact JSON form (the "hotspot-update" payload and the
// elements of the state snapshot's hotspot list).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hotspot-link/update_callback.h"
#include "settings/link_state.h"

namespace harnwick {

class JsonWriter;

enum class HotspotState { Connecting, Offline, Idle, OnAir, NetworkDown };

// "connecting", "offline", "idle", "onAir" or "networkDown".
std::string_view hotspot_state_text(HotspotState s);

struct PiHealth {
  std::optional<float> cpu_temp_c;
  std::optional<float> load1;
  std::optional<std::uint64_t> uptime_s;
  std::optional<std::uint8_t> mem_pct;
  std::optional<std::uint8_t> disk_pct;

  bool operator==(const PiHealth&) const = default;
};

struct NetDown {
  std::string since;  // HH:MM:SS of the first failed login
  std::uint32_t attempts = 0;

  bool operator==(const NetDown&) const = default;
};

// A transmission on air now.
struct LiveCall {
  std::string callsign;      // cleaned of suffixes
  std::string raw_callsign;  // as logged
  std::string target;        // "TG 91", "Private 2345678", "DG-ID 0"
  std::string mode;          // "DMR" or "YSF"
  std::string origin;        // "rf" or "network"
  std::optional<std::uint8_t> slot;
  std::optional<std::string> via;
  std::string since;  // HH:MM:SS of its header line
  std::uint64_t elapsed_ms = 0;
  bool unresolved_id = false;
  std::optional<std::string> target_name;

  bool operator==(const LiveCall&) const = default;
};

// A finished call.
struct HeardCall {
  std::uint64_t seq = 0;
  std::string time;  // HH:MM:SS of the end line
  std::string callsign;
  std::string raw_callsign;
  std::string target;
  std::string mode;
  std::string origin;
  std::optional<std::uint8_t> slot;
  std::optional<std::string> via;
  float duration_s = 0.0f;
  std::optional<std::uint32_t> loss_pct;
  std::optional<float> ber_pct;
  std::optional<std::array<std::int32_t, 3>> rssi_dbm;
  bool fragment = false;
  bool lost = false;
  bool unresolved_id = false;
  std::optional<std::string> target_name;

  bool operator==(const HeardCall&) const = default;
};

struct HotspotView {
  std::string id;
  std::string name;
  std::string host;
  LinkState link = LinkState::Connecting;
  std::optional<std::string> link_detail;
  bool auth_failed = false;
  HotspotState state = HotspotState::Connecting;
  std::optional<std::string> mode;
  std::optional<std::string> pi_time;
  std::vector<LiveCall> live;
  std::optional<NetDown> net_down;
  std::vector<HeardCall> heard;  // newest first, at most 50
  std::uint32_t unrecognised = 0;
  std::vector<std::string> last_unrecognised;  // oldest first, at most 5
  std::optional<std::string> network;
  std::optional<std::string> network_detail;
  std::optional<std::string> room;
  std::optional<std::string> dmr_address;
  std::optional<PiHealth> health;
  std::optional<std::uint64_t> rx_hz;
  std::optional<std::uint64_t> tx_hz;
  bool demo = false;

  bool operator==(const HotspotView&) const = default;
};

// The hotspot family's publisher: one view per call, sent as "hotspot-update".
using HotspotUpdateCallback = UpdateCallback<HotspotView>;

// Compact JSON writers: every key always present, in the page's order, absent values as null.
// Each writes one value (an object) at the writer's current position.
void write_pi_health(JsonWriter& w, const PiHealth& h);
void write_net_down(JsonWriter& w, const NetDown& n);
void write_live_call(JsonWriter& w, const LiveCall& c);
void write_heard_call(JsonWriter& w, const HeardCall& c);
void write_hotspot_view(JsonWriter& w, const HotspotView& v);

// The view as one compact JSON text.
std::string hotspot_view_json(const HotspotView& v);

}  // namespace harnwick
