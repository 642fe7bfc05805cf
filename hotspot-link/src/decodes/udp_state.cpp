#include "hotspot-link/decodes/udp_state.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace harnwick {

namespace {

// A double from a datagram as the nearest float, as the conversion rounds: beyond the largest
// float by less than half a float step it is the largest float; from there on an infinity
// (written as null). Converting such values with a cast would be undefined.
float to_float(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Halfway between the largest float and 2^128; a tie rounds to the even neighbour, 2^128.
  constexpr double kRoundsToInfinity = 0x1.ffffffp+127;
  const double magnitude = std::fabs(v);
  if (std::isfinite(v) && magnitude > kMax) {
    const float nearest = magnitude >= kRoundsToInfinity ? std::numeric_limits<float>::infinity()
                                                         : std::numeric_limits<float>::max();
    return v > 0 ? nearest : -nearest;
  }
  return static_cast<float>(v);
}

}  // namespace

std::string time_of_day_text(std::uint32_t time_ms) {
  const std::uint32_t s = (time_ms / 1000) % 86400;
  const std::uint32_t parts[3] = {s / 3600, (s / 60) % 60, s % 60};
  std::string out;
  out.reserve(8);
  for (int i = 0; i < 3; ++i) {
    if (i > 0) out.push_back(':');
    out.push_back(char('0' + parts[i] / 10));
    out.push_back(char('0' + parts[i] % 10));
  }
  return out;
}

bool UdpState::apply(const WsjtxMessage& message, MonoInstant t) {
  last_datagram = t;
  return std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, WsjtxDecode>) {
          program = m.id;
          push_decode(m);
          return true;
        } else if constexpr (std::is_same_v<M, WsjtxStatus>) {
          program = m.id;
          dial_hz = m.dial_hz != 0 ? std::optional<std::uint64_t>(m.dial_hz) : std::nullopt;
          mode = m.mode.empty() ? std::nullopt : std::optional<std::string>(m.mode);
          transmitting = m.transmitting;
          return true;
        } else if constexpr (std::is_same_v<M, WsjtxClear>) {
          decodes.clear();
          return true;
        } else {
          return false;
        }
      },
      message);
}

void UdpState::push_decode(const WsjtxDecode& d) {
  DecodeEntry e;
  e.seq = ++seq;
  e.time = time_of_day_text(d.time_ms);
  e.snr = d.snr;
  e.dt = to_float(d.dt);
  e.df = d.df;
  e.mode = d.mode;
  e.message = d.message;
  decodes.push_front(std::move(e));
  while (decodes.size() > kMaxDecodes) decodes.pop_back();
}

bool UdpState::stale_at(MonoInstant t) const { return last_datagram && t - *last_datagram > kStaleAfter; }

UdpView UdpState::snapshot(MonoInstant t) const {
  UdpView v;
  v.configured = host.has_value() || demo;
  v.host = host;
  if (host) v.port = port;
  v.link = link;
  v.link_detail = link_detail;
  v.program = program;
  v.mode = mode;
  v.dial_hz = dial_hz;
  if (dial_hz) {
    if (auto band = band_name(*dial_hz)) v.band = std::string(*band);
  }
  v.transmitting = transmitting;
  v.stale = stale_at(t);
  v.decodes.assign(decodes.begin(), decodes.end());
  v.demo = demo;
  return v;
}

}  // namespace harnwick
