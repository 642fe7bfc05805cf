/*
 * Shared readers for the record decoders. Cursor-based readers take numbers and optional values
 * straight from JSON text, and value-based decoders do the same for an already parsed JsonValue.
 * Both paths use the radio source tag and field rules given here. Each returns false at the first
 * fault, leaving the message in the cursor or in `error`.
 */
#include "record_reading.h"

namespace harnwick::record_reading {

namespace msg = json_msg;

bool read_u8(JsonCursor& c, std::uint8_t& out) {
  std::uint64_t v = 0;
  // read_unsigned is given the largest u8 and the type name for its message, so the cast narrows a
  // value already limited to 0..255.
  if (!c.read_unsigned(0xFF, "u8", v)) return false;
  out = static_cast<std::uint8_t>(v);
  return true;
}

bool read_u16(JsonCursor& c, std::uint16_t& out) {
  std::uint64_t v = 0;
  if (!c.read_unsigned(0xFFFF, "u16", v)) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}

bool read_u32(JsonCursor& c, std::uint32_t& out) {
  std::uint64_t v = 0;
  if (!c.read_unsigned(0xFFFFFFFF, "u32", v)) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool read_optional_string(JsonCursor& c, std::optional<std::string>& out) {
  // The lambda reads the present case as a string; read_optional decides between that and the null
  // case.
  return read_optional(c, out, [](JsonCursor& cur, std::string& s) { return cur.read_string(s); });
}

bool read_optional_u16(JsonCursor& c, std::optional<std::uint16_t>& out) {
  bool is_null = false;
  // A null resets out, clearing any earlier value; any other value must be a u16 in 0..65535.
  if (!c.take_null(is_null)) return false;
  if (is_null) {
    out.reset();
    return true;
  }
  std::uint16_t v = 0;
  if (!read_u16(c, v)) return false;
  out = v;
  return true;
}

bool decode_string(const JsonValue& v, std::string& out, std::string& error) {
  // Only a JSON string is accepted; a number is never turned into text but fails with invalid_type
  // naming what was found.
  if (v.kind() != JsonValue::Kind::String) {
    error = msg::invalid_type(json_found_text(v), "a string");
    return false;
  }
  out = v.as_string();
  return true;
}

bool decode_bool(const JsonValue& v, bool& out, std::string& error) {
  if (v.kind() != JsonValue::Kind::Bool) {
    error = msg::invalid_type(json_found_text(v), "a boolean");
    return false;
  }
  out = v.as_bool();
  return true;
}

// An unsigned number passes when it is at most max. A negative one fails as an invalid value
// rather than an invalid type: -1 for "u16" gives invalid_value with found_signed(-1). Every other
// kind, floats and strings included, gives invalid_type.
bool decode_unsigned(const JsonValue& v, std::uint64_t max, std::string_view what, std::uint64_t& out,
                     std::string& error) {
  switch (v.kind()) {
    case JsonValue::Kind::Unsigned:
      if (v.as_unsigned() > max) {
        error = msg::invalid_value(msg::found_unsigned(v.as_unsigned()), what);
        return false;
      }
      out = v.as_unsigned();
      return true;
    case JsonValue::Kind::Signed:
      error = msg::invalid_value(msg::found_signed(v.as_signed()), what);
      return false;
    default:
      error = msg::invalid_type(json_found_text(v), what);
      return false;
  }
}

bool decode_optional_u16(const JsonValue& v, std::optional<std::uint16_t>& out, std::string& error) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  std::uint64_t n = 0;
  // 0 passes here; the 1..65535 port rule is left to validation.
  if (!decode_unsigned(v, 0xFFFF, "u16", n, error)) return false;
  out = static_cast<std::uint16_t>(n);
  return true;
}

// Tags are matched byte for byte, so "UDP" or "OmniRig" is an unknown variant, and the error lists
// both accepted tags.
bool source_kind_from_tag(std::string_view tag, SourceKind& kind, std::string& error) {
  if (tag == "omnirig") {
    kind = SourceKind::Omnirig;
    return true;
  }
  if (tag == "udp") {
    kind = SourceKind::Udp;
    return true;
  }
  error = msg::unknown_variant(tag, "omnirig", "udp");
  return false;
}

bool decode_source_tag(const JsonValue& v, SourceKind& kind, std::string& error) {
  // A tag that is not a string fails by type before its text is looked at.
  if (v.kind() != JsonValue::Kind::String) {
    error = msg::invalid_type(json_found_text(v), kVariantIdentifier);
    return false;
  }
  return source_kind_from_tag(v.as_string(), kind, error);
}

namespace {

// The tag sets the width: a rig is read as u8 (0..255) and a port as u16. Narrower rules such as
// rig 1 or 2 are left to validation, and out is replaced by the new variant.
bool decode_variant_field(SourceKind kind, const JsonValue& v, RadioSourceConfig& out, std::string& error) {
  std::uint64_t n = 0;
  if (kind == SourceKind::Omnirig) {
    if (!decode_unsigned(v, 0xFF, "u8", n, error)) return false;
    out = RadioSourceConfig::omnirig(static_cast<std::uint8_t>(n));
  } else {
    if (!decode_unsigned(v, 0xFFFF, "u16", n, error)) return false;
    out = RadioSourceConfig::udp(static_cast<std::uint16_t>(n));
  }
  return true;
}

}  // namespace

bool decode_source_members(SourceKind kind, const std::vector<std::pair<std::string_view, const JsonValue*>>& members,
                           RadioSourceConfig& out, std::string& error) {
  // Only the tagged variant's field is read: {"kind":"udp","rig":1,"port":2237} ignores rig and
  // gives port 2237.
  const std::string_view field = kind == SourceKind::Omnirig ? "rig" : "port";
  bool seen = false;
  for (const auto& [key, value] : members) {
    if (key != field) continue;  // every other member, the other variant's field included
    if (seen) {
      error = msg::duplicate_field(field);
      return false;
    }
    seen = true;
    if (!decode_variant_field(kind, *value, out, error)) return false;
  }
  // Each variant needs its one field, so {"kind":"omnirig"} alone fails as missing rig.
  if (!seen) {
    error = msg::missing_field(field);
    return false;
  }
  return true;
}

bool decode_source_elements(SourceKind kind, const std::vector<const JsonValue*>& elements,
                            RadioSourceConfig& out, std::string& error) {
  // No element after the tag is a length error that names the variant's one-element form.
  if (elements.empty()) {
    error = msg::invalid_length(0, kind == SourceKind::Omnirig
                                       ? "struct variant RadioSourceConfig::Omnirig with 1 element"
                                       : "struct variant RadioSourceConfig::Udp with 1 element");
    return false;
  }
  if (!decode_variant_field(kind, *elements.front(), out, error)) return false;
  // The first element is decoded before the length check, so its type or range error comes ahead
  // of a length error; ["udp",2237,1] gives invalid_length 2 with "1 element in sequence".
  if (elements.size() > 1) {
    error = msg::invalid_length(elements.size(), "1 element in sequence");
    return false;
  }
  return true;
}

}  // namespace harnwick::record_reading
