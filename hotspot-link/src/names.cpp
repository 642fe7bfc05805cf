/*
 * Derives display text from network settings and log lines. network_name picks a label and a
 * detail for a network address and an optional host-table row, and ysf_room_from_line pulls a room
 * name out of a log line. underscores_to_spaces makes a host name readable. Keyword matching in
 * network_name runs on a lowercased "host address" string, so a keyword in either part selects the
 * label.
 */
#include "hotspot-link/names.h"

#include <array>

#include "common/text.h"

namespace harnwick {

namespace {

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// Removes every trailing white-space character and '.', in any mix.
std::string_view trim_end_white_and_dots(std::string_view s) {
  // Alternates between dropping one trailing dot and trimming trailing white space until neither
  // changes the view, so "Room 1 . . " ends as "Room 1".
  while (!s.empty()) {
    if (s.back() == '.') {
      s.remove_suffix(1);
      continue;
    }
    std::string_view t = trim_end(s);
    if (t.size() == s.size()) break;
    s = t;
  }
  return s;
}

std::string_view strip_quotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string underscores_to_spaces(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '_') c = ' ';
  }
  return out;
}

NetworkName network_name(std::string_view address, const std::optional<std::string>& host_row) {
  const std::string_view addr = trim(address);
  std::optional<std::string_view> host;
  if (host_row) {
    // Only the first white-space-separated word of the row is used as the host; a row of only
    // white space leaves host empty.
    std::vector<std::string_view> words = split_white(*host_row);
    if (!words.empty()) host = words.front();
  }
  const std::string host_lower = host ? unicode_lowercase(*host) : std::string();
  // Joining host and address with a space lets one contains() check cover both.
  const std::string search = host_lower + " " + unicode_lowercase(addr);

  // The loopback address, or "localhost" in any ASCII case, wins over every keyword test below.
  const bool gateway = addr == "127.0.0.1" || equals_ignore_ascii_case(addr, "localhost");
  std::string name;
  if (gateway) {
    name = "DMRGateway";
  } else if (contains(search, "brandmeister") || host_lower.starts_with("bm_")) {
    name = "BrandMeister";
  } else if (contains(search, "freedmr")) {
    name = "FreeDMR";
  } else if (contains(search, "freestar")) {
    name = "FreeSTAR";
  } else if (contains(search, "tgif")) {
    name = "TGIF";
  } else if (host_lower.starts_with("adn") || contains(search, "adn.systems")) {
    name = "ADN Systems";
  } else if (contains(search, "dmrplus") || contains(search, "dmr+")) {
    name = "DMR+";
  } else if (contains(search, "xlx")) {
    name = "XLX";
  } else if (host) {
    name = underscores_to_spaces(*host);
  } else {
    name = std::string(addr);
  }

  NetworkName out;
  // The detail holds the raw host word when there is one. For the gateway it is always the
  // address. Otherwise the address is kept only if it is non-empty and differs from the label.
  if (host) {
    out.detail = std::string(*host);
  } else if (gateway) {
    out.detail = std::string(addr);
  } else if (!addr.empty() && addr != name) {
    out.detail = std::string(addr);
  }
  out.name = std::move(name);
  return out;
}

std::optional<std::string> ysf_room_from_line(std::string_view line) {
  // The phrases are ASCII, so they are matched ignoring ASCII case on the line's own bytes:
  // every offset found is one of the line, and a room is never cut inside a character.
  if (find_ignore_ascii_case(line, "unlink") != std::string_view::npos ||
      find_ignore_ascii_case(line, "disconnect") != std::string_view::npos) {
    return std::nullopt;
  }
  static constexpr std::array<std::string_view, 5> kPhrases = {
      "linked to ", "connected to ", "connection to ", "link to ", "connecting to "};
  // Phrases are tried in array order, and the first one found that leaves a non-empty room wins.
  // For example, the line Linked to "Alpha". gives Alpha once the dot and quotes are stripped.
  for (std::string_view phrase : kPhrases) {
    const std::size_t at = find_ignore_ascii_case(line, phrase);
    if (at == std::string_view::npos) continue;
    std::string_view room = strip_quotes(trim_end_white_and_dots(trim(line.substr(at + phrase.size()))));
    if (!room.empty()) return std::string(room);
  }
  return std::nullopt;
}

}  // namespace harnwick
