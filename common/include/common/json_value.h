// A parsed JSON value, as the page's command arguments arrive: numbers keep their kind
// (unsigned 64-bit, signed 64-bit for negative integers, or double) and objects keep the order
// of their members.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/result.h"

namespace harnwick {

class JsonValue {
 public:
  enum class Kind { Null, Bool, Unsigned, Signed, Float, String, Array, Object };
  using Array = std::vector<JsonValue>;
  using Member = std::pair<std::string, JsonValue>;
  using Object = std::vector<Member>;

  JsonValue() = default;  // null

  static JsonValue null() { return JsonValue(); }
  static JsonValue boolean(bool b) { return JsonValue(Data(std::in_place_index<1>, b)); }
  static JsonValue unsigned_integer(std::uint64_t n) { return JsonValue(Data(std::in_place_index<2>, n)); }
  // A non-negative value is kept as unsigned, as the parser does.
  static JsonValue signed_integer(std::int64_t n);
  static JsonValue floating(double x) { return JsonValue(Data(std::in_place_index<4>, x)); }
  static JsonValue string(std::string s) { return JsonValue(Data(std::in_place_index<5>, std::move(s))); }
  static JsonValue array(Array a = {}) { return JsonValue(Data(std::in_place_index<6>, std::move(a))); }
  static JsonValue object(Object o = {}) { return JsonValue(Data(std::in_place_index<7>, std::move(o))); }

  // Parses one JSON value that fills the whole text (white space around it allowed), with the
  // nesting budget of 128. An object that repeats a key keeps one member for it: the last value,
  // at the place of the first occurrence. Errors end with " at line L column C".
  static Result<JsonValue> parse(std::string_view text);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }

  // Accessors: only valid for the matching kind.
  bool as_bool() const { return std::get<1>(data_); }
  std::uint64_t as_unsigned() const { return std::get<2>(data_); }
  std::int64_t as_signed() const { return std::get<3>(data_); }
  double as_float() const { return std::get<4>(data_); }
  const std::string& as_string() const { return std::get<5>(data_); }
  const Array& as_array() const { return std::get<6>(data_); }
  Array& as_array() { return std::get<6>(data_); }
  const Object& as_object() const { return std::get<7>(data_); }
  Object& as_object() { return std::get<7>(data_); }

  // The first member with that key of an object, or null when there is none or this is no object.
  const JsonValue* find(std::string_view key) const;
  // Sets a member of an object: replaces the value of an existing key in place, else appends.
  void set(std::string key, JsonValue v);

  bool operator==(const JsonValue&) const = default;

 private:
  using Data = std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>;
  explicit JsonValue(Data d) : data_(std::move(d)) {}
  Data data_;
};

// The {found} text of a value in reading faults: "null", "boolean `true`", "integer `7`",
// "floating point `2.5`", "string \"x\"", "sequence", "map".
std::string json_found_text(const JsonValue& v);

}  // namespace harnwick
