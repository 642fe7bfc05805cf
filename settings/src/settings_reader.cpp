/*
 * Parses settings.json text into Settings with a JsonCursor, one field table per record:
 * read_settings_json runs read_record over kSettingsFields, whose list and optional fields call
 * read_list, read_optional and the per-record readers, which in turn run read_record over their
 * own tables. Each table entry gives a key, whether the object form needs it, whether the array
 * form may leave it off the end, and a lambda that reads into the record. Only RadioSourceConfig
 * is read by hand, because its variant is known only once its tag has been seen.
 */
#include "settings/settings_reader.h"

#include "record_reading.h"

namespace harnwick {

using namespace record_reading;

namespace {

// Reads a JSON list one element at a time, appending a default R and reading into it. On a fault
// the partly read element stays at the back of `out`; an empty list leaves `out` empty.
template <class R>
bool read_list(JsonCursor& c, std::vector<R>& out, bool (*read)(JsonCursor&, R&)) {
  out.clear();
  if (!c.begin_list()) return false;
  for (;;) {
    JsonCursor::Step step = c.next_element();
    if (step == JsonCursor::Step::Fault) return false;
    if (step == JsonCursor::Step::End) return true;
    out.emplace_back();
    if (!read(c, out.back())) return false;
  }
}

// id, name and host must be present in the object form and fill the first three positions of the
// array form. The last three may be left off, so ["a","b","c"] is a whole hotspot while ["a","b"]
// fails with invalid_length(2, ...).
const std::array<TextField<HotspotConfig>, 6> kHotspotFields{{
    {{"id"}, true, false, [](JsonCursor& c, HotspotConfig& r) { return c.read_string(r.id); }},
    {{"name"}, true, false, [](JsonCursor& c, HotspotConfig& r) { return c.read_string(r.name); }},
    {{"host"}, true, false, [](JsonCursor& c, HotspotConfig& r) { return c.read_string(r.host); }},
    {{"user"}, false, true, [](JsonCursor& c, HotspotConfig& r) { return c.read_string(r.user); }},
    {{"port"}, false, true, [](JsonCursor& c, HotspotConfig& r) { return read_optional_u16(c, r.port); }},
    {{"enabled"}, false, true, [](JsonCursor& c, HotspotConfig& r) { return c.read_bool(r.enabled); }},
}};

bool read_hotspot(JsonCursor& c, HotspotConfig& out) {
  return read_record(c, "struct HotspotConfig", "struct HotspotConfig with 6 elements", kHotspotFields, out);
}

// RadioSourceConfig: tagged by "kind". The members beside the tag are held (read in full, within
// the depth budget) until the object ends; then the chosen variant takes its field from them.
bool read_source(JsonCursor& c, RadioSourceConfig& out) {
  JsonCursor::Form form = c.begin_record(kSourceWhat);
  if (form == JsonCursor::Form::Fault) return false;
  std::string error;
  std::string tag;
  SourceKind kind{};
  if (form == JsonCursor::Form::Object) {
    bool have_kind = false;
    // The tag may come after the variant's field, so every other member is parsed into a JsonValue
    // first and only checked once the object ends.
    std::vector<std::pair<std::string, JsonValue>> held;
    std::string key;
    for (;;) {
      JsonCursor::Step step = c.next_key(key);
      if (step == JsonCursor::Step::Fault) return false;
      if (step == JsonCursor::Step::End) break;
      if (key == "kind") {
        if (have_kind) return c.fail(json_msg::duplicate_field("kind"));
        if (!c.read_identifier(tag, kVariantIdentifier)) return false;
        if (!source_kind_from_tag(tag, kind, error)) return c.fail(error);
        have_kind = true;
      } else {
        held.emplace_back(key, JsonValue());
        if (!c.read_value(held.back().second)) return false;
      }
    }
    if (!have_kind) return c.fail(json_msg::missing_field("kind"));
    // Pointers into `held` are taken only after it stops growing, so no reallocation can leave
    // them dangling.
    std::vector<std::pair<std::string_view, const JsonValue*>> members;
    members.reserve(held.size());
    for (const auto& [k, v] : held) members.emplace_back(k, &v);
    if (!decode_source_members(kind, members, out, error)) return c.fail(error);
    return true;
  }
  JsonCursor::Step step = c.next_element();
  if (step == JsonCursor::Step::Fault) return false;
  // In the array form the first element is the tag, so an empty array fails as a missing "kind".
  if (step == JsonCursor::Step::End) return c.fail(json_msg::missing_field("kind"));
  if (!c.read_identifier(tag, kVariantIdentifier)) return false;
  if (!source_kind_from_tag(tag, kind, error)) return c.fail(error);
  // Every element after the tag is held, whatever their count; decode_source_elements decides how
  // many the variant accepts.
  std::vector<JsonValue> rest;
  for (;;) {
    step = c.next_element();
    if (step == JsonCursor::Step::Fault) return false;
    if (step == JsonCursor::Step::End) break;
    rest.emplace_back();
    if (!c.read_value(rest.back())) return false;
  }
  std::vector<const JsonValue*> elements;
  elements.reserve(rest.size());
  for (const JsonValue& v : rest) elements.push_back(&v);
  if (!decode_source_elements(kind, elements, out, error)) return c.fail(error);
  return true;
}

// id comes first and may be left off the array form, but name may not. So an empty array fails at
// position 1, not 0.
const std::array<TextField<RadioConfig>, 4> kRadioFields{{
    {{"id"}, false, true, [](JsonCursor& c, RadioConfig& r) { return c.read_string(r.id); }},
    {{"name"}, true, false, [](JsonCursor& c, RadioConfig& r) { return c.read_string(r.name); }},
    {{"source"}, true, false, [](JsonCursor& c, RadioConfig& r) { return read_source(c, r.source); }},
    {{"enabled"}, false, true, [](JsonCursor& c, RadioConfig& r) { return c.read_bool(r.enabled); }},
}};

bool read_radio(JsonCursor& c, RadioConfig& out) {
  return read_record(c, "struct RadioConfig", "struct RadioConfig with 4 elements", kRadioFields, out);
}

const std::array<TextField<QrzCreds>, 2> kQrzFields{{
    {{"username"}, true, false, [](JsonCursor& c, QrzCreds& r) { return c.read_string(r.username); }},
    {{"password"}, true, false, [](JsonCursor& c, QrzCreds& r) { return c.read_string(r.password); }},
}};

bool read_qrz(JsonCursor& c, QrzCreds& out) {
  return read_record(c, "struct QrzCreds", "struct QrzCreds with 2 elements", kQrzFields, out);
}

// An array with only the host, such as ["localhost"], fails with invalid_length(1, ...), since
// port has no array default.
const std::array<TextField<UdpConfig>, 2> kUdpFields{{
    {{"host"}, false, true, [](JsonCursor& c, UdpConfig& r) { return c.read_string(r.host); }},
    {{"port"}, true, false, [](JsonCursor& c, UdpConfig& r) { return read_u16(c, r.port); }},
}};

bool read_udp(JsonCursor& c, UdpConfig& out) {
  return read_record(c, "struct UdpConfig", "struct UdpConfig with 2 elements", kUdpFields, out);
}

const std::array<TextField<MeshConfig>, 3> kMeshFields{{
    {{"host"}, true, false, [](JsonCursor& c, MeshConfig& r) { return c.read_string(r.host); }},
    {{"port"}, false, true, [](JsonCursor& c, MeshConfig& r) { return read_u16(c, r.port); }},
    {{"read_messages"}, false, true, [](JsonCursor& c, MeshConfig& r) { return c.read_bool(r.read_messages); }},
}};

bool read_mesh(JsonCursor& c, MeshConfig& out) {
  return read_record(c, "struct MeshConfig", "struct MeshConfig with 3 elements", kMeshFields, out);
}

const std::array<TextField<FtmConfig>, 2> kFtmFields{{
    {{"port"}, true, false, [](JsonCursor& c, FtmConfig& r) { return c.read_string(r.port); }},
    {{"baud"}, false, true, [](JsonCursor& c, FtmConfig& r) { return read_u32(c, r.baud); }},
}};

bool read_ftm(JsonCursor& c, FtmConfig& out) {
  return read_record(c, "struct FtmConfig", "struct FtmConfig with 2 elements", kFtmFields, out);
}

// No field is required, so {} or [] gives the record that read_record starts from. A null for qrz,
// udp, meshcore or ftm400 leaves that record absent.
const std::array<TextField<Settings>, 9> kSettingsFields{{
    {{"keyPath"}, false, true, [](JsonCursor& c, Settings& r) { return read_optional_string(c, r.key_path); }},
    {{"demo"}, false, true, [](JsonCursor& c, Settings& r) { return c.read_bool(r.demo); }},
    {{"hotspots"}, false, true, [](JsonCursor& c, Settings& r) { return read_list(c, r.hotspots, read_hotspot); }},
    {{"radios"}, false, true, [](JsonCursor& c, Settings& r) { return read_list(c, r.radios, read_radio); }},
    {{"qrz"}, false, true, [](JsonCursor& c, Settings& r) { return read_optional(c, r.qrz, read_qrz); }},
    {{"udp"}, false, true, [](JsonCursor& c, Settings& r) { return read_optional(c, r.udp, read_udp); }},
    {{"meshcore"}, false, true, [](JsonCursor& c, Settings& r) { return read_optional(c, r.meshcore, read_mesh); }},
    {{"ftm400"}, false, true, [](JsonCursor& c, Settings& r) { return read_optional(c, r.ftm400, read_ftm); }},
    {{"callsign"}, false, true, [](JsonCursor& c, Settings& r) { return read_optional_string(c, r.callsign); }},
}};

}  // namespace

Result<Settings> read_settings_json(std::string_view text) {
  JsonCursor c(text);
  Settings out;
  // Settings has no length text: every field may be left off the end of its array form.
  if (!read_record(c, "struct Settings", "", kSettingsFields, out) || !c.finish()) {
    return Error{c.error().text()};
  }
  return out;
}

}  // namespace harnwick
