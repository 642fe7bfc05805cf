/*
 * Validates and stores hotspot and radio entries in their lists. Text fields are trimmed before
 * validation, an entry with a blank id gets one made from its name that is unique within its list,
 * an entry whose id is already present replaces that entry in place, and any other entry is
 * appended.
 */
#include "app/list_edits.h"

#include "common/text.h"
#include "common/utf8.h"
#include "settings/validation.h"

namespace harnwick {

// Each run of characters that are not ASCII letters or digits becomes one dash, with none leading
// and none trailing. Example: "  My Pi #2 " gives "my-pi-2"; text with no ASCII letter or digit
// gives "hotspot".
std::string make_slug(std::string_view name) {
  const std::string_view text = trim(name);
  std::string slug;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(text, pos);
    // The c < 0x80 test ensures the byte at start is the whole character before it is lowercased.
    if (c < 0x80 && is_ascii_alnum(static_cast<char>(c))) {
      slug += ascii_lower(text[start]);
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  if (slug.empty()) slug = "hotspot";
  return slug;
}

std::string unique_id(std::string_view name, const std::vector<std::string_view>& ids) {
  const std::string slug = make_slug(name);
  std::string candidate = slug;
  auto taken = [&](const std::string& id) {
    for (std::string_view existing : ids) {
      if (existing == id) return true;
    }
    return false;
  };
  // Suffixes start at 2: with "my-pi" and "my-pi-2" taken, the result is "my-pi-3".
  for (unsigned n = 2; taken(candidate); ++n) candidate = slug + "-" + std::to_string(n);
  return candidate;
}

namespace {

template <class Entry>
std::string store_entry(std::vector<Entry>& list, Entry entry) {
  // A blank id marks a new entry; a non-blank id not found in the list is appended under that id.
  if (is_blank(entry.id)) {
    std::vector<std::string_view> ids;
    ids.reserve(list.size());
    for (const Entry& e : list) ids.push_back(e.id);
    entry.id = unique_id(entry.name, ids);
  }
  std::string id = entry.id;
  for (Entry& e : list) {
    if (e.id == id) {
      e = std::move(entry);
      return id;
    }
  }
  list.push_back(std::move(entry));
  return id;
}

}  // namespace

Result<std::string> upsert_hotspot(std::vector<HotspotConfig>& list, HotspotConfig hotspot) {
  hotspot.name = std::string(trim(hotspot.name));
  hotspot.host = std::string(trim(hotspot.host));
  hotspot.user = std::string(trim(hotspot.user));
  if (auto message = validate_hotspot(hotspot)) return Error{std::move(*message)};
  return store_entry(list, std::move(hotspot));
}

// Takes the whole settings but touches only the radio list.
Result<std::string> upsert_radio(Settings& settings, RadioConfig radio) {
  radio.name = std::string(trim(radio.name));
  if (auto message = validate_radio(radio)) return Error{std::move(*message)};
  return store_entry(settings.radios, std::move(radio));
}

}  // namespace harnwick
