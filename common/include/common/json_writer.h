// JSON writer: compact (everything sent to the page) and the indented form of settings.json.
// Members are written in the order the caller writes them.
//
// Pretty layout: each member or element on a line of its own, indented by two spaces per level,
// "key": value with ": " between; the closing bracket on its own line at the opener's indentation;
// an empty object or array is written "{}" / "[]". Lines end with "\n"; no final line feed.
// Strings: \" \\ \b \t \n \f \r, other code points below 32 as \u00xx (lower-case hex), the
// rest as UTF-8 bytes (the slash and U+007F unescaped). An invalid UTF-8 sequence in a string is
// written as U+FFFD, so the output is always valid JSON text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

  // Makes room for `bytes` of output at once, so that a large text is not grown step by step.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  // Implementation state is the implementer's.
  void before_value();
  Layout layout_;
  std::string out_;
  void close(char bracket);
  void newline_indent(std::size_t depth);
  struct Level { bool is_object; bool empty; };
  std::vector<Level> stack_;
  bool after_key_ = false;
};

// Appends the JSON string form of s (with quotes) to out.
void append_json_string(std::string& out, std::string_view s);

}  // namespace harnwick
