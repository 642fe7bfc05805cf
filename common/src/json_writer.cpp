/*
 * Streams JSON text into an internal buffer through chained calls, in compact or pretty layout. A
 * stack holds one level per open object or array and records whether that container has an entry
 * yet, so before_value and key can place commas and indentation. after_key_ lets the value that
 * follows a key skip that step. Callers pair each begin with its end and call key before each
 * object value. append_json_string escapes quotes, backslashes and control bytes, and replaces
 * invalid UTF-8 with U+FFFD.
 */
#include "common/json_writer.h"

#include <charconv>

#include "common/numbers.h"
#include "common/utf8.h"

namespace harnwick {

JsonWriter::JsonWriter(Layout layout) : layout_(layout) { stack_.reserve(8); }

void JsonWriter::newline_indent(std::size_t depth) {
  out_.push_back('\n');
  // Two spaces per level, so depth 2 gives a newline followed by four spaces.
  out_.append(depth * 2, ' ');
}

void JsonWriter::before_value() {
  // key has already written the comma and indentation for this entry, so the value must not add
  // them again.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // At top level no separator is written, so several top-level values are joined with no comma
  // between them.
  if (stack_.empty()) return;
  Level& level = stack_.back();
  if (!level.empty) out_.push_back(',');
  level.empty = false;
  if (layout_ == Layout::Pretty) newline_indent(stack_.size());
}

JsonWriter& JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  // The new level starts empty, so its first entry gets no leading comma.
  stack_.push_back({true, true});
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  stack_.push_back({false, true});
  return *this;
}

void JsonWriter::close(char bracket) {
  if (stack_.empty()) return;  // unbalanced call: nothing open to close
  const bool was_empty = stack_.back().empty;
  stack_.pop_back();
  // Clearing after_key_ stops a key that was never given a value from making the next value skip
  // its separator.
  after_key_ = false;
  // An empty container closes on the same line as it opened, giving {} or [] even in pretty
  // layout; otherwise the bracket goes on a new line at the parent's depth.
  if (layout_ == Layout::Pretty && !was_empty) newline_indent(stack_.size());
  out_.push_back(bracket);
}

JsonWriter& JsonWriter::end_object() {
  close('}');
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  close(']');
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view k) {
  // In an object the key, not its value, starts the entry, so key does the comma and indentation
  // work itself.
  if (!stack_.empty()) {
    Level& level = stack_.back();
    if (!level.empty) out_.push_back(',');
    level.empty = false;
    if (layout_ == Layout::Pretty) newline_indent(stack_.size());
  }
  append_json_string(out_, k);
  if (layout_ == Layout::Pretty) {
    out_.append(": ");
  } else {
    out_.push_back(':');
  }
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  out_.append("null");
  return *this;
}

JsonWriter& JsonWriter::boolean(bool b) {
  before_value();
  out_.append(b ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t n) {
  before_value();
  char buf[24];
  // 24 bytes is enough for the longest int64 text, -9223372036854775808 at 20 characters.
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
  return *this;
}

JsonWriter& JsonWriter::unsigned_integer(std::uint64_t n) {
  before_value();
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
  return *this;
}

JsonWriter& JsonWriter::float32(float v) {
  before_value();
  append_f32(out_, v);
  return *this;
}

JsonWriter& JsonWriter::float64(double v) {
  before_value();
  append_f64(out_, v);
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view s) {
  before_value();
  append_json_string(out_, s);
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  before_value();
  out_.append(json);
  return *this;
}

JsonWriter& JsonWriter::optional_string(const std::optional<std::string>& s) {
  // Each optional helper writes null when the optional is empty.
  return s ? string(*s) : null();
}

JsonWriter& JsonWriter::optional_integer(const std::optional<std::int64_t>& n) {
  return n ? integer(*n) : null();
}

JsonWriter& JsonWriter::optional_float32(const std::optional<float>& v) {
  return v ? float32(*v) : null();
}

JsonWriter& JsonWriter::optional_float64(const std::optional<double>& v) {
  return v ? float64(*v) : null();
}

JsonWriter& JsonWriter::optional_boolean(const std::optional<bool>& b) {
  return b ? boolean(*b) : null();
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  // Bytes that need no change are copied as one run whenever an escape, a replacement or the end
  // is reached.
  std::size_t run = 0;  // start of the pending run of bytes copied as they are
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b != '"' && b != '\\' && b < 0x80) {
      ++i;
      continue;
    }
    if (b >= 0x80) {
      std::size_t next = i;
      const std::size_t start = i;
      const char32_t c = next_code_point(s, next);
      // next_code_point yields U+FFFD for bad bytes, so a correctly encoded EF BF BD is checked
      // byte by byte and kept; only invalid sequences count as replaced.
      const bool replaced = c == 0xFFFD &&
                            !(next - start == 3 && static_cast<unsigned char>(s[start + 1]) == 0xBF &&
                              static_cast<unsigned char>(s[start + 2]) == 0xBD &&
                              static_cast<unsigned char>(s[start]) == 0xEF);
      if (!replaced) {
        i = next;
        continue;
      }
      out.append(s.data() + run, i - run);
      // The invalid bytes consumed by next_code_point are dropped, and the UTF-8 encoding of
      // U+FFFD is written in their place.
      out.append("\xEF\xBF\xBD");
      i = next;
      run = i;
      continue;
    }
    out.append(s.data() + run, i - run);
    switch (b) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default: {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]};
        out.append(esc, 6);
      }
    }
    ++i;
    run = i;
  }
  // Flushes the last pending run before the closing quote.
  out.append(s.data() + run, n - run);
  out.push_back('"');
}

}  // namespace harnwick
