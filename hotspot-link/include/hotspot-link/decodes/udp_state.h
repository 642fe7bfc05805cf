// The decode listener's state: the sender's last status, its latest decodes and the link, fed by
// the UDP listener or the demo feed and read by the ticker and the application core.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "hotspot-link/decodes/udp_view.h"
#include "hotspot-link/radio/rig_reading.h"
#include "hotspot-link/radio/wsjtx_message.h"
#include "hotspot-link/shared_state.h"
#include "settings/link_state.h"

namespace harnwick {

// Not thread-safe by itself: it is shared as a UdpStateRef and used under its lock.
struct UdpState {
  static constexpr std::size_t kMaxDecodes = 60;
  // Silent for longer than this is stale (exactly this long is not).
  static constexpr std::chrono::seconds kStaleAfter{45};

  std::optional<std::uint64_t> dial_hz;
  std::deque<DecodeEntry> decodes;  // newest first
  std::optional<std::string> host;  // trimmed; none without configuration
  std::uint16_t port = 0;           // meaningful only with a host
  std::optional<std::string> link_detail;
  std::optional<std::string> program;
  std::optional<std::string> mode;
  std::optional<MonoInstant> last_datagram;
  std::uint64_t seq = 0;  // the last sequence number given
  bool demo = false;
  bool transmitting = false;
  LinkState link = LinkState::Connecting;

  // Folds a message in at `t` (the last-datagram instant always moves). Returns whether the view
  // changed: true for Decode, Status and Clear, false for Other.
  bool apply(const WsjtxMessage& message, MonoInstant t);

  // Adds a decode at the front with the next sequence number; keeps the newest 60.
  void push_decode(const WsjtxDecode& d);

  // A datagram known and more than 45 s from it to `t`.
  bool stale_at(MonoInstant t) const;

  // The view at `t`.
  UdpView snapshot(MonoInstant t) const;
};

using UdpStateRef = SharedState<UdpState>;

// "HH:MM:SS" of a time of day in milliseconds (whole seconds, taken modulo one day).
std::string time_of_day_text(std::uint32_t time_ms);

}  // namespace harnwick
