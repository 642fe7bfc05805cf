// NMEA 0183 sentences from the radio's GPS receiver: GGA and RMC folded into the last known
// position. Pure functions: no I/O, no clock, no locks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harnwick {

// The last position taken from GGA and RMC sentences. A field that a sentence does not touch
// keeps its value, so the record holds the latest value of each field.
struct GpsFix {
  bool fix = false;                   // the latest GGA or RMC reported a valid fix
  std::optional<double> lat;          // decimal degrees, north positive (valid fixes only)
  std::optional<double> lon;          // decimal degrees, east positive (valid fixes only)
  std::optional<double> alt_m;        // GGA, valid fixes only
  std::optional<double> speed_kmh;    // RMC, valid fixes only
  std::optional<double> course_deg;   // RMC, valid fixes only
  std::optional<std::uint8_t> sats;   // GGA, always (absent when unreadable)
  std::optional<std::string> utc;     // "hh:mm:ss" of the latest readable time field

  bool operator==(const GpsFix&) const = default;
};

// True when `line` (already trimmed) is a GGA or RMC sentence that passes its checksum (when it
// has one) and field-count checks; `fix` has then been updated, also for a sentence reporting no
// valid fix. False otherwise, with `fix` unchanged.
bool parse_nmea(std::string_view line, GpsFix& fix);

// A ddmm.mmmm / dddmm.mmmm value with its hemisphere ("N", "E", "S" or "W", exactly) in signed
// decimal degrees; absent when either does not read or the result is not finite.
std::optional<double> parse_nmea_coordinate(std::string_view value, std::string_view hemisphere);

// "hh:mm:ss" from the first six digits of an hhmmss[.ss] field; absent with fewer than six digits.
std::optional<std::string> format_nmea_time(std::string_view field);

}  // namespace harnwick
