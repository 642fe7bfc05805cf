// Shared machinery of the record readers: one table of fields per record drives the object form
// (keys, aliases, duplicates, missing required keys) and the array form (positions, defaults,
// length faults), for JSON text (JsonCursor) and for parsed values (JsonValue).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json_messages.h"
#include "common/json_reader.h"
#include "common/json_value.h"
#include "settings/records.h"

namespace harnwick::record_reading {

// One field of a record. names[0] is the key; further non-empty names are aliases.
template <class Reader>
struct Field {
  std::array<std::string_view, 3> names;
  bool required;       // object form: a missing key fails with "missing field"
  bool array_default;  // array form: the field may be left off the end
  Reader read;
};

template <class R>
using TextReader = bool (*)(JsonCursor&, R&);
template <class R>
using TextField = Field<TextReader<R>>;

template <class R>
using ValueReader = bool (*)(const JsonValue&, R&, std::string& error);
template <class R>
using ValueField = Field<ValueReader<R>>;

// null, or a value read by `read` into a fresh R.
template <class R, class Read>
bool read_optional(JsonCursor& c, std::optional<R>& out, Read read) {
  bool is_null = false;
  if (!c.take_null(is_null)) return false;
  if (is_null) {
    out.reset();
    return true;
  }
  out.emplace();
  return read(c, *out);
}

template <class F, std::size_t N>
std::size_t field_index(const std::array<F, N>& fields, std::string_view key) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::string_view name : fields[i].names) {
      if (!name.empty() && name == key) return i;
    }
  }
  return N;
}

// Reads one record in object or array form from the cursor.
template <class R, std::size_t N>
bool read_record(JsonCursor& c, std::string_view what, std::string_view length_what,
                 const std::array<TextField<R>, N>& fields, R& out) {
  out = R{};
  switch (c.begin_record(what)) {
    case JsonCursor::Form::Fault:
      return false;
    case JsonCursor::Form::Object: {
      bool seen[N] = {};
      std::string key;
      for (;;) {
        JsonCursor::Step step = c.next_key(key);
        if (step == JsonCursor::Step::Fault) return false;
        if (step == JsonCursor::Step::End) break;
        std::size_t f = field_index(fields, key);
        if (f == N) {
          if (!c.skip_value()) return false;
          continue;
        }
        if (seen[f]) return c.fail(json_msg::duplicate_field(fields[f].names[0]));
        seen[f] = true;
        if (!fields[f].read(c, out)) return false;
      }
      for (std::size_t i = 0; i < N; ++i) {
        if (!seen[i] && fields[i].required) return c.fail(json_msg::missing_field(fields[i].names[0]));
      }
      return true;
    }
    case JsonCursor::Form::Array:
      for (std::size_t i = 0; i < N; ++i) {
        JsonCursor::Step step = c.next_element();
        if (step == JsonCursor::Step::Fault) return false;
        if (step == JsonCursor::Step::End) {
          for (std::size_t j = i; j < N; ++j) {
            if (!fields[j].array_default) return c.fail(json_msg::invalid_length(j, length_what));
          }
          return true;
        }
        if (!fields[i].read(c, out)) return false;
      }
      return c.end_array();
  }
  return false;
}

// Decodes one record in object or array form from a parsed value.
template <class R, std::size_t N>
bool decode_record(const JsonValue& v, std::string_view what, std::string_view length_what,
                   const std::array<ValueField<R>, N>& fields, R& out, std::string& error) {
  out = R{};
  switch (v.kind()) {
    case JsonValue::Kind::Object: {
      bool seen[N] = {};
      for (const JsonValue::Member& m : v.as_object()) {
        std::size_t f = field_index(fields, m.first);
        if (f == N) continue;
        if (seen[f]) {
          error = json_msg::duplicate_field(fields[f].names[0]);
          return false;
        }
        seen[f] = true;
        if (!fields[f].read(m.second, out, error)) return false;
      }
      for (std::size_t i = 0; i < N; ++i) {
        if (!seen[i] && fields[i].required) {
          error = json_msg::missing_field(fields[i].names[0]);
          return false;
        }
      }
      return true;
    }
    case JsonValue::Kind::Array: {
      const JsonValue::Array& items = v.as_array();
      for (std::size_t i = 0; i < N; ++i) {
        if (i >= items.size()) {
          for (std::size_t j = i; j < N; ++j) {
            if (!fields[j].array_default) {
              error = json_msg::invalid_length(j, length_what);
              return false;
            }
          }
          return true;
        }
        if (!fields[i].read(items[i], out, error)) return false;
      }
      if (items.size() > N) {
        error = json_msg::invalid_length(items.size(), "fewer elements in array");
        return false;
      }
      return true;
    }
    default:
      error = json_msg::invalid_type(json_found_text(v), what);
      return false;
  }
}

// Text field helpers.
bool read_u8(JsonCursor& c, std::uint8_t& out);
bool read_u16(JsonCursor& c, std::uint16_t& out);
bool read_u32(JsonCursor& c, std::uint32_t& out);
bool read_optional_string(JsonCursor& c, std::optional<std::string>& out);
bool read_optional_u16(JsonCursor& c, std::optional<std::uint16_t>& out);

// Value field helpers.
bool decode_string(const JsonValue& v, std::string& out, std::string& error);
bool decode_bool(const JsonValue& v, bool& out, std::string& error);
bool decode_unsigned(const JsonValue& v, std::uint64_t max, std::string_view what, std::uint64_t& out,
                     std::string& error);
bool decode_optional_u16(const JsonValue& v, std::optional<std::uint16_t>& out, std::string& error);

// RadioSourceConfig, shared by both paths once the tag is known.
enum class SourceKind { Omnirig, Udp };
// Checks the tag text: "omnirig" or "udp" exactly, else the unknown-variant message.
bool source_kind_from_tag(std::string_view tag, SourceKind& kind, std::string& error);
// The tag given as a value: a string naming a variant, else "expected variant identifier".
bool decode_source_tag(const JsonValue& v, SourceKind& kind, std::string& error);
// The variant's one field from the members held beside the tag (object form).
bool decode_source_members(SourceKind kind, const std::vector<std::pair<std::string_view, const JsonValue*>>& members,
                           RadioSourceConfig& out, std::string& error);
// The variant's one field from the elements after the tag (array form).
bool decode_source_elements(SourceKind kind, const std::vector<const JsonValue*>& elements,
                            RadioSourceConfig& out, std::string& error);

inline constexpr std::string_view kSourceWhat = "internally tagged enum RadioSourceConfig";
inline constexpr std::string_view kVariantIdentifier = "variant identifier";

}  // namespace harnwick::record_reading
