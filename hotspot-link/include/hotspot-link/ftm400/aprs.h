// APRS packets in the one-line monitor form "SOURCE>DEST,PATH:INFO": who sent it, what kind of
// packet it is, a short text and, when it carries one this reader decodes, its position.
// Pure functions: no I/O, no clock, no locks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harnwick {

enum class AprsKind { position, message, other };

// "position", "message" or "other".
std::string_view aprs_kind_text(AprsKind kind);

struct AprsPacket {
  std::string source;  // upper case: ASCII letters, digits and '-'
  AprsKind kind = AprsKind::other;
  std::string text;    // comment, message, status, "Mic-E position" or the raw INFO; may be empty
  std::optional<double> lat;  // present exactly when kind is position
  std::optional<double> lon;

  bool operator==(const AprsPacket&) const = default;
};

// A decoded position and the comment after it (trimmed, possibly empty).
struct AprsPosition {
  double lat = 0.0;
  double lon = 0.0;
  std::string comment;

  bool operator==(const AprsPosition&) const = default;
};

// The packet of a monitor line (already trimmed), or nothing when the line is not one: no ':',
// no '>' before it, a source that is not 3 to 9 letters, digits and '-' with a digit, or an
// empty INFO.
std::optional<AprsPacket> parse_aprs(std::string_view line);

// An uncompressed (starting with a digit) or base-91 compressed position, or nothing.
std::optional<AprsPosition> parse_aprs_position(std::string_view text);

// The radio writes a received packet as a header line and its INFO on the next line:
//   DL1ABC-9>APY400,WIDE1-1 [12/14/26 09:57:55] <UI R>:
// (the marker may also be "<UI>:" or "<UI C>:", the bracketed time may be missing). For such a
// line (already trimmed) this gives the address part "DL1ABC-9>APY400,WIDE1-1", which joined
// with ':' and the INFO line makes the one-line form; nothing for any other line.
std::optional<std::string_view> aprs_monitor_header(std::string_view line);

}  // namespace harnwick
