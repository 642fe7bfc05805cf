/*
 * Parses, queries and describes JSON values. Objects are ordered member lists searched from the
 * front, so lookups are linear and insertion order is kept; json_found_text turns a value into
 * text that names its kind and, for scalars, its contents.
 */
#include "common/json_value.h"

#include "common/json_messages.h"
#include "common/json_reader.h"

namespace harnwick {

JsonValue JsonValue::signed_integer(std::int64_t n) {
  // Non-negative values are stored as unsigned, so 5 becomes Kind::Unsigned and only negatives
  // reach the Signed alternative at index 3.
  if (n >= 0) return unsigned_integer(static_cast<std::uint64_t>(n));
  return JsonValue(Data(std::in_place_index<3>, n));
}

Result<JsonValue> JsonValue::parse(std::string_view text) {
  JsonCursor cursor(text);
  JsonValue v;
  // finish must also succeed, so input with content after a valid value, such as "1 2", is an
  // error.
  if (!cursor.read_value(v) || !cursor.finish()) return Error{cursor.error().text()};
  return v;
}

// Returns null for non-objects and missing keys; with duplicate keys the first match wins.
const JsonValue* JsonValue::find(std::string_view key) const {
  if (kind() != Kind::Object) return nullptr;
  for (const Member& m : as_object()) {
    if (m.first == key) return &m.second;
  }
  return nullptr;
}

void JsonValue::set(std::string key, JsonValue v) {
  // An existing key keeps its position and has only its value replaced; a new key is appended at
  // the end.
  Object& members = as_object();
  for (Member& m : members) {
    if (m.first == key) {
      m.second = std::move(v);
      return;
    }
  }
  members.emplace_back(std::move(key), std::move(v));
}

std::string json_found_text(const JsonValue& v) {
  switch (v.kind()) {
    case JsonValue::Kind::Null: return std::string(json_msg::kFoundNull);
    case JsonValue::Kind::Bool: return json_msg::found_bool(v.as_bool());
    case JsonValue::Kind::Unsigned: return json_msg::found_unsigned(v.as_unsigned());
    case JsonValue::Kind::Signed: return json_msg::found_signed(v.as_signed());
    case JsonValue::Kind::Float: return json_msg::found_float(v.as_float());
    case JsonValue::Kind::String: return json_msg::found_string(v.as_string());
    case JsonValue::Kind::Array: return std::string(json_msg::kFoundSequence);
    case JsonValue::Kind::Object: return std::string(json_msg::kFoundMap);
  }
  return {};
}

}  // namespace harnwick
