// Names shown on a hotspot card: the DMR network the hotspot logs in to and the YSF room that
// its gateway is linked to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harnwick {

struct NetworkName {
  std::string name;
  std::optional<std::string> detail;

  bool operator==(const NetworkName&) const = default;
};

// Names the DMR network from the configured master address and the matching row of the Pi's
// DMR host list (whose first word is the host's name in that list), when one was received.
NetworkName network_name(std::string_view address, const std::optional<std::string>& host_row);

// The room named by a YSFGateway link line, or nothing when the line says the gateway is not
// linked or names no room.
std::optional<std::string> ysf_room_from_line(std::string_view line);

// A copy with every '_' replaced by a blank.
std::string underscores_to_spaces(std::string_view text);

}  // namespace harnwick
