// The state of a link to a device or service, as every view record shows it.
#pragma once

#include <string_view>

namespace harnwick {

class JsonWriter;

enum class LinkState { Connecting, Online, Offline };

// "connecting", "online" or "offline".
std::string_view link_state_text(LinkState s);

// Appends the member `key` with the state's text to the object being written.
void write_link_state(JsonWriter& w, std::string_view key, LinkState s);

}  // namespace harnwick
