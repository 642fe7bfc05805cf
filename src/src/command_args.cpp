/*
 * Reads one page call's named arguments into typed values. Every failure is worded "invalid args
 * `key` for command `name`: reason". Each reader first goes through lookup, which refuses a bytes
 * payload. It treats a call with no arguments, or with arguments that are not an object, as if the
 * key were absent. Required readers turn an absent key into the missing-key text. Optional readers
 * treat an absent key and JSON null alike, as an empty optional. The hotspot and radio readers
 * hand the found value to the record's own from_value and wrap its message the same way.
 */
#include "app/command_args.h"

#include <limits>

#include "common/json_messages.h"
#include "common/json_value.h"

namespace harnwick {

namespace msg = json_msg;

Error ArgReader::fail(std::string_view key, std::string_view reason) const {
  std::string out = "invalid args `";
  out += key;
  out += "` for command `";
  out += command_;
  out += "`: ";
  out += reason;
  return Error{std::move(out)};
}

Error ArgReader::missing(std::string_view key) const {
  // The reason repeats the command and key: for "id" of remove_hotspot the whole text is "invalid
  // args `id` for command `remove_hotspot`: command remove_hotspot missing required key id".
  return fail(key, "command " + std::string(command_) + " missing required key " + std::string(key));
}

Result<const JsonValue*> ArgReader::lookup(std::string_view key) const {
  if (args_.form == CallArgs::Form::Bytes) {
    return fail(key, "command " + std::string(command_) + " expected a value for key " + std::string(key) +
                         " but the IPC call used a bytes payload");
  }
  // A null pointer rather than an error, so required readers report the key as missing, not as the
  // wrong type, when the call has no arguments object.
  if (args_.form == CallArgs::Form::None || args_.value.kind() != JsonValue::Kind::Object) {
    return static_cast<const JsonValue*>(nullptr);
  }
  return args_.value.find(key);
}

namespace {

// An integer from 0 to max, else the reader's mismatch text.
Result<std::uint64_t> unsigned_value(const JsonValue& v, std::uint64_t max, std::string_view what) {
  // Only the Unsigned kind can pass. A Signed value is refused with its own value as found,
  // whatever its size, and any other kind gets the type-mismatch text. Example: 70000 with max
  // 65535 gives the invalid-value text; "80" gives invalid-type.
  switch (v.kind()) {
    case JsonValue::Kind::Unsigned:
      if (v.as_unsigned() > max) return Error{msg::invalid_value(msg::found_unsigned(v.as_unsigned()), what)};
      return v.as_unsigned();
    case JsonValue::Kind::Signed:
      return Error{msg::invalid_value(msg::found_signed(v.as_signed()), what)};
    default:
      return Error{msg::invalid_type(json_found_text(v), what)};
  }
}

}  // namespace

Result<std::string> ArgReader::text(std::string_view key) const {
  auto v = lookup(key);
  if (!v) return Error{v.error()};
  if (!v.value()) return missing(key);
  if (v.value()->kind() != JsonValue::Kind::String) return fail(key, msg::invalid_type(json_found_text(*v.value()), "a string"));
  return v.value()->as_string();
}

Result<bool> ArgReader::yes_no(std::string_view key) const {
  auto v = lookup(key);
  if (!v) return Error{v.error()};
  if (!v.value()) return missing(key);
  if (v.value()->kind() != JsonValue::Kind::Bool) return fail(key, msg::invalid_type(json_found_text(*v.value()), "a boolean"));
  return v.value()->as_bool();
}

Result<std::vector<std::string>> ArgReader::texts(std::string_view key) const {
  auto v = lookup(key);
  if (!v) return Error{v.error()};
  if (!v.value()) return missing(key);
  const JsonValue& list = *v.value();
  if (list.kind() != JsonValue::Kind::Array) return fail(key, msg::invalid_type(json_found_text(list), "a sequence"));
  std::vector<std::string> out;
  for (const JsonValue& item : list.as_array()) {
    // The first non-string item fails the whole list, and no partial list is returned. An empty
    // array gives an empty list.
    if (item.kind() != JsonValue::Kind::String) return fail(key, msg::invalid_type(json_found_text(item), "a string"));
    out.push_back(item.as_string());
  }
  return out;
}

Result<std::optional<std::string>> ArgReader::optional_text(std::string_view key) const {
  auto v = lookup(key);
  if (!v) return Error{v.error()};
  if (!v.value() || v.value()->is_null()) return std::optional<std::string>();
  if (v.value()->kind() != JsonValue::Kind::String) return fail(key, msg::invalid_type(json_found_text(*v.value()), "a string"));
  return std::optional<std::string>(v.value()->as_string());
}

template <class T>
Result<std::optional<T>> ArgReader::optional_unsigned(std::string_view key, std::string_view what) const {
  auto v = lookup(key);
  if (!v) return Error{v.error()};
  if (!v.value() || v.value()->is_null()) return std::optional<T>();
  // The limit comes from T: 65535 for a port, 4294967295 for a speed. So the cast below cannot cut
  // the number short. A port of 65536 fails with "u16" as the expected text.
  auto n = unsigned_value(*v.value(), std::numeric_limits<T>::max(), what);
  if (!n) return fail(key, n.error());
  return std::optional<T>(static_cast<T>(n.value()));
}

Result<std::optional<std::uint16_t>> ArgReader::optional_port(std::string_view key) const {
  return optional_unsigned<std::uint16_t>(key, "u16");
}

Result<std::optional<std::uint32_t>> ArgReader::optional_speed(std::string_view key) const {
  return optional_unsigned<std::uint32_t>(key, "u32");
}

Result<std::optional<bool>> ArgReader::optional_yes_no(std::string_view key) const {
  auto v = lookup(key);
  if (!v) return Error{v.error()};
  if (!v.value() || v.value()->is_null()) return std::optional<bool>();
  if (v.value()->kind() != JsonValue::Kind::Bool) return fail(key, msg::invalid_type(json_found_text(*v.value()), "a boolean"));
  return std::optional<bool>(v.value()->as_bool());
}

Result<HotspotConfig> ArgReader::hotspot(std::string_view key) const {
  auto v = lookup(key);
  if (!v) return Error{v.error()};
  if (!v.value()) return missing(key);
  auto h = HotspotConfig::from_value(*v.value());
  // from_value's own message becomes the reason, under this key and command.
  if (!h) return fail(key, h.error());
  return std::move(h).value();
}

Result<RadioConfig> ArgReader::radio(std::string_view key) const {
  auto v = lookup(key);
  if (!v) return Error{v.error()};
  if (!v.value()) return missing(key);
  auto r = RadioConfig::from_value(*v.value());
  if (!r) return fail(key, r.error());
  return std::move(r).value();
}

}  // namespace harnwick
