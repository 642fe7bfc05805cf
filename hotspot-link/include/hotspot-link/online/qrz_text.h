// Text rules of the QRZ client: which callsign to look up, reading an element of QRZ's XML
// answers, and encoding a query value. All pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harnwick {

// The callsign to look up for a text heard on air: trimmed, upper-cased, an "-digits" SSID cut
// off, then the longest "/"-separated part that looks like a callsign (EA8/GM4QXZ/P gives
// GM4QXZ). None when no part does.
std::optional<std::string> normalize_callsign(std::string_view text);

// 3 to 10 characters, only A-Z and 0-9, at least one letter and one digit.
bool looks_like_callsign(std::string_view text);

// The part with the most characters; of equal ones, the last. `parts` must not be empty.
std::string_view longest_callsign_part(const std::vector<std::string_view>& parts);

// The text of the first <name>...</name> (exact tag, no attributes), trimmed, with the five
// named entities and decimal/hexadecimal character references decoded in one pass; anything
// not decodable keeps its "&". None when the element is missing or never closed.
std::optional<std::string> xml_text(std::string_view xml, std::string_view name);

// A query value: ASCII letters, digits and "-._~" stay, every other byte becomes "%XX".
std::string percent_encode(std::string_view text);

}  // namespace harnwick
