/*
 * Writes a hotspot snapshot as compact JSON. write_hotspot_view emits the top-level fields and
 * hands live calls, heard calls, network-down info and host health to their own writers. One
 * template writes the identity fields that live and heard calls share. Absent optional unsigned
 * values and absent nested objects become JSON null.
 */
#include "hotspot-link/hotspot_view.h"

#include "common/json_writer.h"

namespace harnwick {

namespace {

// Widens any unsigned field type to 64 bits before writing, and writes null when the value is
// empty.
template <typename T>
void optional_unsigned(JsonWriter& w, const std::optional<T>& v) {
  if (v) {
    w.unsigned_integer(static_cast<std::uint64_t>(*v));
  } else {
    w.null();
  }
}

// The members that a live call and a heard call share, from `callsign` to `via`.
template <typename Call>
void write_call_identity(JsonWriter& w, const Call& c) {
  // Writes keys only, with no begin or end, so each caller places it inside its own object; heard
  // calls write seq and time first.
  w.key("callsign").string(c.callsign);
  w.key("rawCallsign").string(c.raw_callsign);
  w.key("target").string(c.target);
  w.key("mode").string(c.mode);
  w.key("origin").string(c.origin);
  w.key("slot");
  optional_unsigned(w, c.slot);
  w.key("via").optional_string(c.via);
}

}  // namespace

// Gives the strings used for the "state" key. A value outside the listed cases falls back to
// "offline".
std::string_view hotspot_state_text(HotspotState s) {
  switch (s) {
    case HotspotState::Connecting: return "connecting";
    case HotspotState::Offline: return "offline";
    case HotspotState::Idle: return "idle";
    case HotspotState::OnAir: return "onAir";
    case HotspotState::NetworkDown: return "networkDown";
  }
  return "offline";
}

void write_pi_health(JsonWriter& w, const PiHealth& h) {
  w.begin_object();
  w.key("cpuTempC").optional_float32(h.cpu_temp_c);
  w.key("load1").optional_float32(h.load1);
  w.key("uptimeS");
  optional_unsigned(w, h.uptime_s);
  w.key("memPct");
  optional_unsigned(w, h.mem_pct);
  w.key("diskPct");
  optional_unsigned(w, h.disk_pct);
  w.end_object();
}

void write_net_down(JsonWriter& w, const NetDown& n) {
  w.begin_object();
  w.key("since").string(n.since);
  w.key("attempts").unsigned_integer(n.attempts);
  w.end_object();
}

void write_live_call(JsonWriter& w, const LiveCall& c) {
  w.begin_object();
  write_call_identity(w, c);
  w.key("since").string(c.since);
  w.key("elapsedMs").unsigned_integer(c.elapsed_ms);
  w.key("unresolvedId").boolean(c.unresolved_id);
  w.key("targetName").optional_string(c.target_name);
  w.end_object();
}

void write_heard_call(JsonWriter& w, const HeardCall& c) {
  w.begin_object();
  w.key("seq").unsigned_integer(c.seq);
  w.key("time").string(c.time);
  write_call_identity(w, c);
  w.key("durationS").float32(c.duration_s);
  w.key("lossPct");
  optional_unsigned(w, c.loss_pct);
  w.key("berPct").optional_float32(c.ber_pct);
  w.key("rssiDbm");
  // A missing reading list is written as null, while a present but empty list is written as [].
  if (c.rssi_dbm) {
    w.begin_array();
    // Written as signed integers because dBm readings are negative.
    for (std::int32_t v : *c.rssi_dbm) w.integer(v);
    w.end_array();
  } else {
    w.null();
  }
  w.key("fragment").boolean(c.fragment);
  w.key("lost").boolean(c.lost);
  w.key("unresolvedId").boolean(c.unresolved_id);
  w.key("targetName").optional_string(c.target_name);
  w.end_object();
}

void write_hotspot_view(JsonWriter& w, const HotspotView& v) {
  w.begin_object();
  w.key("id").string(v.id);
  w.key("name").string(v.name);
  w.key("host").string(v.host);
  write_link_state(w, "link", v.link);
  w.key("linkDetail").optional_string(v.link_detail);
  w.key("authFailed").boolean(v.auth_failed);
  w.key("state").string(hotspot_state_text(v.state));
  w.key("mode").optional_string(v.mode);
  w.key("piTime").optional_string(v.pi_time);
  w.key("live").begin_array();
  for (const LiveCall& c : v.live) write_live_call(w, c);
  w.end_array();
  w.key("netDown");
  if (v.net_down) {
    write_net_down(w, *v.net_down);
  } else {
    w.null();
  }
  w.key("heard").begin_array();
  for (const HeardCall& c : v.heard) write_heard_call(w, c);
  w.end_array();
  // "unrecognised" is a count, while "lastUnrecognised" holds the recent raw lines themselves.
  w.key("unrecognised").unsigned_integer(v.unrecognised);
  w.key("lastUnrecognised").begin_array();
  for (const std::string& line : v.last_unrecognised) w.string(line);
  w.end_array();
  w.key("network").optional_string(v.network);
  w.key("networkDetail").optional_string(v.network_detail);
  w.key("room").optional_string(v.room);
  w.key("dmrAddress").optional_string(v.dmr_address);
  w.key("health");
  if (v.health) {
    write_pi_health(w, *v.health);
  } else {
    w.null();
  }
  w.key("rxHz");
  optional_unsigned(w, v.rx_hz);
  w.key("txHz");
  optional_unsigned(w, v.tx_hz);
  w.key("demo").boolean(v.demo);
  w.end_object();
}

// Same compact layout as the FTM-400 view, written as one JSON text.
std::string hotspot_view_json(const HotspotView& v) {
  JsonWriter w(JsonWriter::Layout::Compact);
  write_hotspot_view(w, v);
  return w.take();
}

}  // namespace harnwick
