/*
 * Gives each LinkState its lower-case text and writes that text as a JSON string member.
 */
#include "settings/link_state.h"

#include "common/json_writer.h"

namespace harnwick {

std::string_view link_state_text(LinkState s) {
  switch (s) {
    case LinkState::Connecting: return "connecting";
    case LinkState::Online: return "online";
    case LinkState::Offline: return "offline";
  }
  // Reached only for a value outside the three enumerators, and such a value reads as offline.
  return "offline";
}

void write_link_state(JsonWriter& w, std::string_view key, LinkState s) {
  w.key(key).string(link_state_text(s));
}

}  // namespace harnwick
