// Identifiers for new hotspots and radios, and the edits of the two stored lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "settings/records.h"

namespace harnwick {

// A non-empty identifier of 'a'-'z', '0'-'9' and single '-' made from a name: trimmed, ASCII
// letters lower-cased, digits kept, every run of other characters one '-' (none at the start or
// the end); "hotspot" when nothing is left (for radios too).
std::string make_slug(std::string_view name);

// make_slug of the name, then "-2", "-3" ... appended while an entry of `ids` already has it.
std::string unique_id(std::string_view name, const std::vector<std::string_view>& ids);

// Trims name, host and user, checks the hotspot, gives a blank id a unique one, and replaces the
// first entry with that id in place or appends. Returns the id, or the check's message with the
// list unchanged.
Result<std::string> upsert_hotspot(std::vector<HotspotConfig>& list, HotspotConfig hotspot);

// The same for the radio list of `settings` (only the name is trimmed).
Result<std::string> upsert_radio(Settings& settings, RadioConfig radio);

}  // namespace harnwick
