/*
 * Checks each kind of settings record against its save rules and returns the first broken rule's
 * message as a string, or nullopt when the record passes. The checks run in a fixed order, so a
 * record with several faults reports only the earliest. The character-class helpers and
 * `is_dotted_ipv4` are shared by the hotspot, UDP and MeshCore checks. The two `retain_other_*`
 * functions remove every entry whose id matches.
 */
#include "settings/validation.h"

#include <algorithm>
#include <variant>

#include "common/text.h"
#include "common/utf8.h"

namespace harnwick {

namespace {

std::optional<std::string> message(std::string_view m) { return std::string(m); }

// Hotspot hosts may also hold ':', which the user check refuses.
bool is_host_char(char c) { return is_ascii_alnum(c) || c == '.' || c == '-' || c == '_' || c == ':'; }

}  // namespace

bool has_bad_user_char(std::string_view user) {
  return std::any_of(user.begin(), user.end(), [](char c) {
    return !(is_ascii_alnum(c) || c == '.' || c == '-' || c == '_');
  });
}

std::optional<std::string> validate_hotspot(const HotspotConfig& h) {
  if (trim(h.name).empty()) return message(kHotspotNameMessage);
  const std::string_view host = h.host;
  // The host is checked untrimmed, so surrounding spaces fail the character test; 253 is the
  // longest host accepted.
  if (host.empty() || host.size() > 253 || host.front() == '-' ||
      !std::all_of(host.begin(), host.end(), is_host_char)) {
    return message(kHotspotHostMessage);
  }
  const std::string_view user = h.user;
  if (user.empty() || user.size() > 32 || user.front() == '-' || has_bad_user_char(user)) {
    return message(kHotspotUserMessage);
  }
  // An absent port passes; only an explicit 0 is refused.
  if (h.port && *h.port == 0) return message(kHotspotPortMessage);
  return std::nullopt;
}

std::optional<std::string> validate_radio(const RadioConfig& r) {
  if (trim(r.name).empty()) return message(kRadioNameMessage);
  if (const auto* udp = std::get_if<RadioSourceConfig::Udp>(&r.source.value)) {
    if (udp->port < 1024) return message(kUdpPortMessage);
  } else if (const auto* omnirig = std::get_if<RadioSourceConfig::Omnirig>(&r.source.value)) {
    // Decoding accepts any u8 rig such as 3 or 255, so this is where every value other than 1 and
    // 2 is refused.
    if (omnirig->rig != 1 && omnirig->rig != 2) return message(kOmnirigRigMessage);
  }
  return std::nullopt;
}

bool is_dotted_ipv4(std::string_view s) {
  int parts = 0;
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = pos;
    while (end < s.size() && is_ascii_digit(s[end])) ++end;
    const std::size_t len = end - pos;
    // An empty group here covers a leading, doubled or trailing dot and any non-digit character.
    if (len < 1 || len > 3) return false;
    if (len > 1 && s[pos] == '0') return false;
    int value = 0;
    // At most three digits reach this loop, so `value` stays at or below 999.
    for (std::size_t i = pos; i < end; ++i) value = value * 10 + (s[i] - '0');
    if (value > 255) return false;
    ++parts;
    if (end == s.size()) return parts == 4;
    // After the fourth group only the end of the text is accepted.
    if (s[end] != '.' || parts == 4) return false;
    pos = end + 1;
  }
}

std::optional<std::string> validate_udp(const UdpConfig& u) {
  if (!is_dotted_ipv4(trim(u.host))) return message(kUdpHostMessage);
  if (u.port < 1024) return message(kUdpPortMessage);
  return std::nullopt;
}

std::optional<std::string> validate_ftm400(const FtmConfig& f) {
  const std::string_view port = trim(f.port);
  // The 64 limit counts bytes, not code points.
  bool ok = !port.empty() && port.size() <= 64;
  for (std::size_t pos = 0; ok && pos < port.size();) {
    const char32_t c = next_code_point(port, pos);
    // Refuses C0 controls, DEL and C1 controls; the loop relies on `next_code_point` moving `pos`
    // past each code point.
    if (c <= 31 || (c >= 127 && c <= 159)) ok = false;
  }
  if (!ok) return message(kFtmPortMessage);
  switch (f.baud) {
    case 1200: case 2400: case 4800: case 9600: case 19200: case 38400: case 57600: case 115200:
      return std::nullopt;
    default:
      return message(kFtmBaudMessage);
  }
}

std::optional<std::string> validate_meshcore(const MeshConfig& m) {
  const std::string_view host = trim(m.host);
  if (host.empty()) return message(kMeshHostEmptyMessage);
  // Unlike the hotspot host, underscores and colons are refused here, and the host is trimmed
  // first.
  const bool plain_name = host.front() != '-' && std::all_of(host.begin(), host.end(), [](char c) {
    return is_ascii_alnum(c) || c == '-' || c == '.';
  });
  // A dotted IPv4 text also matches `plain_name`, so either test passing is enough; 254 bytes or
  // more is refused.
  if (host.size() >= 254 || !(is_dotted_ipv4(host) || plain_name)) return message(kMeshHostMessage);
  if (m.port == 0) return message(kMeshPortMessage);
  return std::nullopt;
}

void retain_other_hotspots(std::vector<HotspotConfig>& list, std::string_view id) {
  // Every entry with a matching id is removed, including duplicates; an empty id removes entries
  // whose id is empty.
  std::erase_if(list, [id](const HotspotConfig& h) { return h.id == id; });
}

void retain_other_radios(std::vector<RadioConfig>& list, std::string_view id) {
  std::erase_if(list, [id](const RadioConfig& r) { return r.id == id; });
}

}  // namespace harnwick
