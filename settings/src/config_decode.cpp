// HotspotConfig::from_value and RadioConfig::from_value: the records that the page sends as
// command arguments, decoded from the shell's parsed JSON value by the same rules as
// settings.json (without positions, syntax or nesting faults).
#include "record_reading.h"

namespace harnwick {

using namespace record_reading;

namespace {

// The hotspot fields in record order. The first flag is true exactly for id, name and host, the
// fields records.h calls required; user, port and enabled start from the struct's defaults
// ("pi-star", none, true).
const std::array<ValueField<HotspotConfig>, 6> kHotspotFields{{
    {{"id"}, true, false, [](const JsonValue& v, HotspotConfig& r, std::string& e) { return decode_string(v, r.id, e); }},
    {{"name"}, true, false, [](const JsonValue& v, HotspotConfig& r, std::string& e) { return decode_string(v, r.name, e); }},
    {{"host"}, true, false, [](const JsonValue& v, HotspotConfig& r, std::string& e) { return decode_string(v, r.host, e); }},
    {{"user"}, false, true, [](const JsonValue& v, HotspotConfig& r, std::string& e) { return decode_string(v, r.user, e); }},
    {{"port"}, false, true, [](const JsonValue& v, HotspotConfig& r, std::string& e) { return decode_optional_u16(v, r.port, e); }},
    {{"enabled"}, false, true, [](const JsonValue& v, HotspotConfig& r, std::string& e) { return decode_bool(v, r.enabled, e); }},
}};

// Decodes a radio source in either form: an object tagged by a "kind" member, or an array whose
// first element is the tag and whose rest is the variant's field.
bool decode_source(const JsonValue& v, RadioSourceConfig& out, std::string& error) {
  switch (v.kind()) {
    case JsonValue::Kind::Object: {
      std::optional<SourceKind> kind;
      // Members other than kind are held back because the tag decides which field to read, and the
      // tag may come after them in the object.
      std::vector<std::pair<std::string_view, const JsonValue*>> held;
      for (const JsonValue::Member& m : v.as_object()) {
        if (m.first == "kind") {
          // A second kind member fails even when it repeats the same tag.
          if (kind) {
            error = json_msg::duplicate_field("kind");
            return false;
          }
          SourceKind k{};
          if (!decode_source_tag(m.second, k, error)) return false;
          kind = k;
        } else {
          held.emplace_back(m.first, &m.second);
        }
      }
      // An object without kind, the empty object included, fails here before any held member is
      // looked at.
      if (!kind) {
        error = json_msg::missing_field("kind");
        return false;
      }
      return decode_source_members(*kind, held, out, error);
    }
    case JsonValue::Kind::Array: {
      const JsonValue::Array& items = v.as_array();
      // An empty array has no tag, so it reports the same missing kind as an object without one.
      if (items.empty()) {
        error = json_msg::missing_field("kind");
        return false;
      }
      SourceKind kind{};
      if (!decode_source_tag(items.front(), kind, error)) return false;
      std::vector<const JsonValue*> rest;
      // The elements after the tag go to decode_source_elements, which wants exactly one of them.
      for (std::size_t i = 1; i < items.size(); ++i) rest.push_back(&items[i]);
      return decode_source_elements(kind, rest, out, error);
    }
    default:
      // Strings, numbers, booleans and null are refused by type, with kSourceWhat named as what
      // was expected.
      error = json_msg::invalid_type(json_found_text(v), kSourceWhat);
      return false;
  }
}

// A radio needs only name and source; id starts empty and enabled starts true.
const std::array<ValueField<RadioConfig>, 4> kRadioFields{{
    {{"id"}, false, true, [](const JsonValue& v, RadioConfig& r, std::string& e) { return decode_string(v, r.id, e); }},
    {{"name"}, true, false, [](const JsonValue& v, RadioConfig& r, std::string& e) { return decode_string(v, r.name, e); }},
    {{"source"}, true, false, [](const JsonValue& v, RadioConfig& r, std::string& e) { return decode_source(v, r.source, e); }},
    {{"enabled"}, false, true, [](const JsonValue& v, RadioConfig& r, std::string& e) { return decode_bool(v, r.enabled, e); }},
}};

}  // namespace

Result<HotspotConfig> HotspotConfig::from_value(const JsonValue& v) {
  HotspotConfig out;
  std::string error;
  // The second text names the array form with its six elements, one per entry of kHotspotFields.
  if (!decode_record(v, "struct HotspotConfig", "struct HotspotConfig with 6 elements", kHotspotFields, out, error)) {
    // On failure only the message is returned, so a partly filled record never reaches the caller.
    return Error{std::move(error)};
  }
  return out;
}

Result<RadioConfig> RadioConfig::from_value(const JsonValue& v) {
  RadioConfig out;
  std::string error;
  // The same shape for radios, with the four elements of kRadioFields.
  if (!decode_record(v, "struct RadioConfig", "struct RadioConfig with 4 elements", kRadioFields, out, error)) {
    return Error{std::move(error)};
  }
  return out;
}

}  // namespace harnwick
