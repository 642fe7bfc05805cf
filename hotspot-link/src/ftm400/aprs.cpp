/*
 * Parses APRS text lines of the form "SOURCE>PATH:info": parse_aprs checks the source, then
 * decode_info picks the packet type from the first info byte and, for position types,
 * parse_aprs_position reads either the plain degrees-and-minutes form or the base-91 compressed
 * form. aprs_monitor_header separately recognises a monitor header line ending in "<UI...>:" and
 * returns its address part.
 */
#include "hotspot-link/ftm400/aprs.h"

#include "common/text.h"
#include "hotspot-link/ftm400/nmea.h"

namespace harnwick {

namespace {

// True when byte `i` of `s` continues a multi-byte UTF-8 character.
bool inside_character(std::string_view s, std::size_t i) {
  // Checked before cutting at a fixed offset, so a cut never splits a UTF-8 character.
  return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
}

// Three to nine letters, digits or '-' with at least one digit: "M0ABC-9" passes, "APRS" fails for
// lack of a digit.
bool valid_source(std::string_view s) {
  if (s.size() < 3 || s.size() > 9) return false;
  bool digit = false;
  for (char c : s) {
    if (!is_ascii_alnum(c) && c != '-') return false;
    digit = digit || is_ascii_digit(c);
  }
  return digit;
}

std::optional<AprsPosition> uncompressed_position(std::string_view text) {
  // Fixed columns: latitude in bytes 0 to 6 with its hemisphere at 7, a symbol-table byte at 8,
  // longitude in 9 to 16 with its hemisphere at 17, the symbol at 18, and the comment after.
  if (text.size() < 19) return std::nullopt;
  const std::optional<double> lat = parse_nmea_coordinate(text.substr(0, 7), text.substr(7, 1));
  if (!lat) return std::nullopt;
  const std::optional<double> lon = parse_nmea_coordinate(text.substr(9, 8), text.substr(17, 1));
  if (!lon) return std::nullopt;
  return AprsPosition{*lat, *lon, std::string(trim(text.substr(19)))};
}

std::optional<AprsPosition> compressed_position(std::string_view text) {
  if (text.size() < 13) return std::nullopt;
  double y = 0.0;
  double x = 0.0;
  // Bytes 1 to 4 hold latitude and 5 to 8 longitude, each in base 91 with '!' as digit 0; byte 0
  // and bytes 9 to 12 are skipped. y = 0 gives 90° N and x = 0 gives 180° W.
  for (std::size_t i = 1; i <= 8; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    if (c < '!' || c > '{') return std::nullopt;
    double& acc = i <= 4 ? y : x;
    acc = acc * 91.0 + double(c - 33);
  }
  return AprsPosition{90.0 - y / 380926.0, -180.0 + x / 190463.0, std::string(trim(text.substr(13)))};
}

AprsPacket with_text(AprsKind kind, std::string_view text) {
  AprsPacket p;
  p.kind = kind;
  p.text = std::string(trim(text));
  return p;
}

AprsPacket position_or(std::optional<AprsPosition> pos, std::string_view fallback_text) {
  if (!pos) return with_text(AprsKind::other, fallback_text);
  AprsPacket p;
  p.kind = AprsKind::position;
  p.text = std::move(pos->comment);
  p.lat = pos->lat;
  p.lon = pos->lon;
  return p;
}

AprsPacket decode_info(std::string_view info) {
  // info is never empty here, since parse_aprs checks it first.
  const std::string_view rest = info.substr(1);
  switch (info.front()) {
    case '!':
    case '=':
      return position_or(parse_aprs_position(rest), rest);
    case '/':
    case '@':
      // A seven-byte time stamp, then the position.
      if (rest.size() < 8 || inside_character(rest, 7)) return with_text(AprsKind::other, info);
      return position_or(parse_aprs_position(rest.substr(7)), rest);
    case '\'':
    case '`':
      return with_text(AprsKind::other, "Mic-E position");
    case ':': {
      // A nine-byte addressee and ':', then the message and an optional "{number".
      std::string_view body;
      // A body too short for the addressee leaves the message empty; everything from the first '{'
      // on is cut off.
      if (rest.size() > 10 && !inside_character(rest, 10)) body = rest.substr(10);
      return with_text(AprsKind::message, body.substr(0, body.find('{')));
    }
    case '>':
      return with_text(AprsKind::other, rest);
    default:
      return with_text(AprsKind::other, info);
  }
}

}  // namespace

std::string_view aprs_kind_text(AprsKind kind) {
  switch (kind) {
    case AprsKind::position: return "position";
    case AprsKind::message: return "message";
    case AprsKind::other: return "other";
  }
  return "other";
}

// Splits at the first ':' and the header's first '>', and upper-cases the source:
// "m0abc-9>APRS:>hello" gives source "M0ABC-9", kind other, text "hello".
std::optional<AprsPacket> parse_aprs(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view header = line.substr(0, colon);
  const std::string_view info = line.substr(colon + 1);
  const std::size_t gt = header.find('>');
  if (gt == std::string_view::npos) return std::nullopt;
  const std::string_view source = trim(header.substr(0, gt));
  if (!valid_source(source) || info.empty()) return std::nullopt;
  AprsPacket packet = decode_info(info);
  packet.source = ascii_uppercase(source);
  return packet;
}

std::optional<AprsPosition> parse_aprs_position(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return is_ascii_digit(text.front()) ? uncompressed_position(text) : compressed_position(text);
}

std::optional<std::string_view> aprs_monitor_header(std::string_view line) {
  if (!line.ends_with(">:")) return std::nullopt;
  const std::size_t open = line.rfind('<');
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view marker = line.substr(open + 1, line.size() - 2 - (open + 1));
  if (marker != "UI" && !marker.starts_with("UI ")) return std::nullopt;
  // "M0ABC>APRS,WIDE1-1 <UI R>:" gives "M0ABC>APRS,WIDE1-1"; a trailing bracketed part before the
  // marker is dropped as well.
  std::string_view address = trim_end(line.substr(0, open));
  if (address.ends_with(']')) {
    const std::size_t bracket = address.rfind('[');
    if (bracket == std::string_view::npos) return std::nullopt;
    address = trim_end(address.substr(0, bracket));
  }
  const std::size_t gt = address.find('>');
  // The address needs a source before '>' and no ':', so a packet line carrying its info is never
  // taken for a header.
  if (gt == std::string_view::npos || gt == 0 || address.find(':') != std::string_view::npos) return std::nullopt;
  return address;
}

}  // namespace harnwick
