// JSON writer: compact (everything sent to the page) and the indented form of settings.json.
// Members are written in the order the caller writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harnwick {

class JsonWriter {
 public:
  enum class Layout { Compact, Pretty };
  explicit JsonWriter(Layout layout = Layout::Compact);

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view k);

  JsonWriter& null();
  JsonWriter& boolean(bool b);
  JsonWriter& integer(std::int64_t n);
  JsonWriter& unsigned_integer(std::uint64_t n);
  JsonWriter& float32(float v);   // shortest form at single precision; null when not finite
  JsonWriter& float64(double v);  // shortest form at double precision; null when not finite
  JsonWriter& string(std::string_view s);
  // Inserts an already written JSON value (for example a nested record) as the next value.
  JsonWriter& raw(std::string_view json);

  // Optional values: none is written as null.
  JsonWriter& optional_string(const std::optional<std::string>& s);
  JsonWriter& optional_integer(const std::optional<std::int64_t>& n);
  JsonWriter& optional_float32(const std::optional<float>& v);
  JsonWriter& optional_float64(const std::optional<double>& v);
  JsonWriter& optional_boolean(const std::optional<bool>& b);

  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  // Implementation state is the implementer's.
  void before_value();
  Layout layout_;
  std::string out_;
  struct Level { bool is_object; bool empty; };
  static constexpr int kMaxDepth = 256;
  Level stack_[kMaxDepth];
  int depth_ = 0;
  bool after_key_ = false;
};

// Appends the JSON string form of s (with quotes) to out.
void append_json_string(std::string& out, std::string_view s);

}  // namespace harnwick
