// The WSJT-X UDP datagrams the program reads (Status, Decode, Clear; every other type only as
// "some message"), and the two decoders: one for the decode listener, one for the rig source.
// All integers are big-endian; every length is checked against the datagram before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "hotspot-link/radio/rig_reading.h"

namespace harnwick {

// The first four bytes of every WSJT-X datagram.
inline constexpr std::uint32_t kWsjtxMagic = 0xADBCCBDA;

struct WsjtxStatus {
  std::string id;
  std::uint64_t dial_hz = 0;
  std::string mode;  // may be empty
  bool transmitting = false;

  bool operator==(const WsjtxStatus&) const = default;
};

struct WsjtxDecode {
  std::string id;
  std::string mode;
  std::string message;  // trimmed, never empty
  std::uint32_t time_ms = 0;  // milliseconds since midnight UTC
  std::int32_t snr = 0;
  double dt = 0.0;
  std::uint32_t df = 0;

  bool operator==(const WsjtxDecode&) const = default;
};

struct WsjtxClear {
  bool operator==(const WsjtxClear&) const = default;
};

// A readable message of another type, or a decode that is not new or has an empty text.
struct WsjtxOther {
  bool operator==(const WsjtxOther&) const = default;
};

using WsjtxMessage = std::variant<WsjtxStatus, WsjtxDecode, WsjtxClear, WsjtxOther>;

// Reads the utf8 field (32-bit length, 0xFFFFFFFF meaning a null text, then the bytes) at `pos`
// and moves `pos` past it. Invalid UTF-8 is replaced by U+FFFD. None, with `pos` unchanged, when
// the length or the bytes run past the end of `datagram`.
std::optional<std::string> read_wsjtx_utf8(std::string_view datagram, std::size_t& pos);

// The message in the datagram, or none when it is not a readable WSJT-X message.
std::optional<WsjtxMessage> decode_wsjtx_message(std::string_view datagram);

// For the rig source: none when the datagram is not a readable message; the status reading of a
// Status message (no frequency for 0, no mode for an empty one); a keep-alive for any other type.
std::optional<RigReading> decode_wsjtx_status(std::string_view datagram);

}  // namespace harnwick
