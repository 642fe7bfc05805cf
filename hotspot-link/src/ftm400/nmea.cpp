/*
 * Parses NMEA GGA and RMC sentences into a GpsFix. parse_nmea checks the leading '$' and any
 * checksum after '*', splits the body on commas and picks the sentence by the three letters after
 * the talker prefix. The apply functions then overwrite only the fields that sentence carries.
 * Coordinates arrive as degrees and minutes with a hemisphere letter and leave as signed decimal
 * degrees, and any number that is not finite is dropped.
 */
#include "hotspot-link/ftm400/nmea.h"

#include <cmath>
#include <vector>

#include "common/text.h"

namespace harnwick {

namespace {

// A decimal field that reads only as a finite number: the shared fraction reader also takes
// "inf", "nan" and overflows to infinity, none of which is a position, altitude or speed.
std::optional<double> finite_decimal(std::string_view field) {
  const std::optional<double> v = parse_f64(field);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::optional<double> finite(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One or more hexadecimal digits after an optional '+', at most 0xFF (leading zeros allowed).
std::optional<std::uint8_t> parse_checksum(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : s) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + unsigned(d);
    // Returns as soon as value passes 0xFF, so long input cannot overflow unsigned; "00FF" is
    // still accepted.
    if (value > 0xFF) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

// Always returns at least one field: empty data gives one empty field, and "a,,b" gives "a", "",
// "b".
std::vector<std::string_view> split_fields(std::string_view data) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t comma = data.find(',');
    fields.push_back(data.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    data.remove_prefix(comma + 1);
  }
}

void take_time(std::string_view field, GpsFix& fix) {
  if (auto t = format_nmea_time(field)) fix.utc = std::move(*t);
}

// The caller has checked that there are at least 10 fields, since f[9] is read.
void apply_gga(const std::vector<std::string_view>& f, GpsFix& fix) {
  take_time(f[1], fix);
  const std::optional<std::uint8_t> quality = parse_u8(f[6]);
  // A quality of 0 or an unreadable value clears the fix. Position and altitude are then left as
  // the previous fix had them, while the satellite count is still updated.
  fix.fix = quality && *quality != 0;
  if (fix.fix) {
    fix.lat = parse_nmea_coordinate(f[2], f[3]);
    fix.lon = parse_nmea_coordinate(f[4], f[5]);
    fix.alt_m = finite_decimal(f[9]);
  }
  fix.sats = parse_u8(f[7]);
}

void apply_rmc(const std::vector<std::string_view>& f, GpsFix& fix) {
  take_time(f[1], fix);
  // Only status "A" counts as a fix; any other value, such as "V", clears it.
  fix.fix = f[2] == "A";
  if (fix.fix) {
    fix.lat = parse_nmea_coordinate(f[3], f[4]);
    fix.lon = parse_nmea_coordinate(f[5], f[6]);
    const std::optional<double> knots = finite_decimal(f[7]);
    // Knots times 1.852 gives km/h, so 10 knots becomes 18.52 km/h.
    fix.speed_kmh = knots ? finite(*knots * 1.852) : std::nullopt;
    fix.course_deg = finite_decimal(f[8]);
  }
}

}  // namespace

bool parse_nmea(std::string_view line, GpsFix& fix) {
  if (line.empty() || line.front() != '$') return false;
  const std::string_view body = line.substr(1);
  const std::size_t star = body.find('*');
  const std::string_view data = body.substr(0, star);
  // A sentence with no '*' is accepted without any checksum check.
  if (star != std::string_view::npos) {
    std::uint8_t expected = 0;
    // The checksum is the XOR of every byte between '$' and '*'.
    for (char c : data) expected ^= static_cast<std::uint8_t>(c);
    // Trimming lets a trailing CR or space follow the hex digits.
    const std::optional<std::uint8_t> given = parse_checksum(trim(body.substr(star + 1)));
    if (!given || *given != expected) return false;
  }
  const std::vector<std::string_view> fields = split_fields(data);
  const std::string_view address = fields[0];
  // The two-letter talker prefix is not checked, so "GPGGA" and "GNGGA" both give type "GGA".
  if (address.size() != 5) return false;
  const std::string_view type = address.substr(2);
  if (type == "GGA") {
    if (fields.size() < 10) return false;
    apply_gga(fields, fix);
    return true;
  }
  if (type == "RMC") {
    if (fields.size() < 9) return false;
    apply_rmc(fields, fix);
    return true;
  }
  return false;
}

std::optional<double> parse_nmea_coordinate(std::string_view value, std::string_view hemisphere) {
  const std::size_t point = value.find('.');
  // point < 3 means there must be at least one degree digit before the two minute digits. For
  // example, "5130.500" with "N" splits into "51" and "30.500" and gives 51 + 30.5/60 = 51.5083.
  if (point == std::string_view::npos || point < 3) return std::nullopt;
  const std::optional<double> degrees = finite_decimal(value.substr(0, point - 2));
  const std::optional<double> minutes = finite_decimal(value.substr(point - 2));
  if (!degrees || !minutes) return std::nullopt;
  double sign = 0.0;
  if (hemisphere == "N" || hemisphere == "E") {
    sign = 1.0;
  } else if (hemisphere == "S" || hemisphere == "W") {
    sign = -1.0;
  } else {
    return std::nullopt;
  }
  return finite(sign * (*degrees + *minutes / 60.0));
}

// Takes only the first six digits as hhmmss and drops any fraction, so "123519.00" becomes
// "12:35:19".
std::optional<std::string> format_nmea_time(std::string_view field) {
  if (field.size() < 6) return std::nullopt;
  for (std::size_t i = 0; i < 6; ++i) {
    if (!is_ascii_digit(field[i])) return std::nullopt;
  }
  std::string out;
  out.reserve(8);
  out.append(field.substr(0, 2)).push_back(':');
  out.append(field.substr(2, 2)).push_back(':');
  out.append(field.substr(4, 2));
  return out;
}

}  // namespace harnwick
