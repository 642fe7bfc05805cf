/*
 * Implements JsonCursor, a pull reader that moves pos_ forward over the text with no separate
 * token stage. Each typed read starts in value_start, which takes a ':' left pending by next_key
 * and skips white space. It then checks the first byte and reads the rest with parse_ident,
 * parse_number or scan_string. depth_ and the per-level first_ flags track the open arrays and
 * objects between begin_list or begin_record and next_element or next_key, and fail_at stores only
 * the first fault, with its line and column.
 */
#include "common/json_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "common/json_messages.h"
#include "common/json_value.h"
#include "common/text.h"
#include "common/utf8.h"

namespace harnwick {

namespace msg = json_msg;

std::string JsonError::text() const {
  char buf[64];
  std::string out = message;
  out += " at line ";
  auto r = std::to_chars(buf, buf + sizeof buf, line);
  out.append(buf, r.ptr);
  out += " column ";
  r = std::to_chars(buf, buf + sizeof buf, column);
  out.append(buf, r.ptr);
  return out;
}

// The result of parse_number: kind says which of u, i or f holds the value, and the other two stay
// at zero.
struct JsonCursor::Number {
  JsonValue::Kind kind = JsonValue::Kind::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

namespace {

constexpr bool is_ws(int c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

JsonCursor::JsonCursor(std::string_view text) : s_(text) {}

bool JsonCursor::fail_at(std::size_t offset, std::string_view message) {
  // Faults are sticky: a later fault never replaces the first, so callers can report again after
  // one without harm to the message.
  if (error_) return false;
  std::size_t line_start = 0;
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (s_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  error_ = JsonError{std::string(message), line, offset - line_start};
  return false;
}

bool JsonCursor::fail_peek(std::string_view message) {
  // The byte at pos_ counts as examined, so the column is that byte's own. At the end of the text
  // the last byte is used instead, and an empty text gives column 0.
  return fail_at(pos_ < s_.size() ? pos_ + 1 : s_.size(), message);
}

bool JsonCursor::fail(std::string_view message) { return fail_here(message); }

// Skips white space and returns the next byte as 0 to 255 without consuming it, or -1 at the end
// of the text.
int JsonCursor::peek_ws() {
  while (pos_ < s_.size()) {
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    if (!is_ws(c)) return c;
    ++pos_;
  }
  return -1;
}

bool JsonCursor::take_colon() {
  // next_key leaves the ':' pending, so whichever call reads the member's value (a typed read,
  // peek_kind or skip_value) consumes it first.
  if (!colon_pending_) return true;
  colon_pending_ = false;
  int c = peek_ws();
  if (c == ':') {
    ++pos_;
    return true;
  }
  return fail_peek(c < 0 ? msg::kEofObject : msg::kExpectedColon);
}

// Takes a pending ':' and white space; returns the first byte of the value, or -1 on a fault.
int JsonCursor::value_start() {
  // After a stored fault this returns -1 without recording a new one.
  if (error_ || !take_colon()) return -1;
  int c = peek_ws();
  if (c < 0) {
    fail_peek(msg::kEofValue);
    return -1;
  }
  return c;
}

bool JsonCursor::enter() {
  // With a budget of 128, at most 127 containers are open: opening one while depth_ is 127 fails
  // at its bracket. The bracket is consumed only on success, and first_[depth_] marks that the new
  // level has read nothing yet.
  if (depth_ + 1 >= kDepthBudget) return fail_peek(msg::kRecursionLimit);
  ++depth_;
  first_[depth_] = true;
  ++pos_;
  return true;
}

bool JsonCursor::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (pos_ >= s_.size()) return fail_here(msg::kEofValue);
    // "nul" at the end of the text gives EOF while parsing a value; "nulx" gives expected ident at
    // the x, which is consumed before the fault.
    if (s_[pos_++] != expected) return fail_here(msg::kExpectedIdent);
  }
  return true;
}

// At '-' or a digit. With out == nullptr the number is only checked, not converted.
bool JsonCursor::parse_number(Number* out) {
  const std::size_t start = pos_;
  const std::size_t n = s_.size();
  bool negative = false;
  if (s_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  if (pos_ >= n) return fail_here(msg::kEofValue);
  char c = s_[pos_++];
  std::uint64_t magnitude = 0;
  bool is_float = false;
  if (c == '0') {
    // A leading zero may be followed only by a fraction, an exponent or the end: "01" fails at the
    // 1.
    if (pos_ < n && is_digit(s_[pos_])) return fail_peek(msg::kInvalidNumber);
  } else if (c >= '1' && c <= '9') {
    magnitude = static_cast<std::uint64_t>(c - '0');
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    while (pos_ < n && is_digit(s_[pos_])) {
      auto d = static_cast<std::uint64_t>(s_[pos_] - '0');
      if (!is_float) {
        // Tests whether magnitude * 10 + d would exceed 2^64 - 1. With magnitude
        // 1844674407370955161, d = 5 still fits (18446744073709551615) but d = 6 does not. Later
        // digits are consumed but no longer added.
        if (magnitude > (kMax - d) / 10) {
          is_float = true;  // beyond 64 bits: a floating-point number
        } else {
          magnitude = magnitude * 10 + d;
        }
      }
      ++pos_;
    }
  } else {
    return fail_here(msg::kInvalidNumber);
  }
  if (pos_ < n && s_[pos_] == '.') {
    ++pos_;
    if (pos_ >= n) return fail_peek(msg::kEofValue);
    // A point needs at least one digit after it: "1." at the end of the text fails with EOF while
    // parsing a value, and "1.e5" with invalid number at the e.
    if (!is_digit(s_[pos_])) return fail_peek(msg::kInvalidNumber);
    while (pos_ < n && is_digit(s_[pos_])) ++pos_;
    is_float = true;
  }
  if (pos_ < n && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < n && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
    if (pos_ >= n) return fail_here(msg::kEofValue);
    // The exponent needs a digit after its optional sign; the failing byte is consumed first, so
    // the fault lands on it.
    if (!is_digit(s_[pos_++])) return fail_here(msg::kInvalidNumber);
    while (pos_ < n && is_digit(s_[pos_])) ++pos_;
    is_float = true;
  }
  if (!out) return true;
  constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
  if (!is_float && !negative) {
    out->kind = JsonValue::Kind::Unsigned;
    out->u = magnitude;
    return true;
  }
  // Negative integers reach down to -2^63. That magnitude is mapped to the minimum directly,
  // because negating 2^63 as int64_t would overflow.
  if (!is_float && magnitude != 0 && magnitude <= kMinMagnitude) {
    out->kind = JsonValue::Kind::Signed;
    out->i = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                        : -static_cast<std::int64_t>(magnitude);
    return true;
  }
  // Reached for -0 and for negative integers below -2^63: -0 stops here as -0.0, and the others,
  // such as -9223372036854775809, are converted from their text below.
  if (!is_float) {
    // -0 is the floating-point number -0.0.
    out->kind = JsonValue::Kind::Float;
    out->f = -0.0;
    if (magnitude == 0) return true;
  }
  // Every floating-point number is converted from its full text in one step. A value too large for
  // a double, such as 1e400, is reported at its last byte.
  std::optional<double> f = parse_f64(s_.substr(start, pos_ - start));
  if (!f || !std::isfinite(*f)) return fail_here(msg::kNumberOutOfRange);
  out->kind = JsonValue::Kind::Float;
  out->f = *f;
  return true;
}

bool JsonCursor::read_hex4(unsigned& out) {
  // Fewer than four bytes left: the position moves to the end, so the fault names the last byte of
  // the text.
  if (s_.size() - pos_ < 4) {
    pos_ = s_.size();
    return fail_here(msg::kEofString);
  }
  unsigned v = 0;
  bool ok = true;
  // All four bytes are read before a bad one is reported, so the invalid-escape fault lands on the
  // fourth hex digit.
  for (int k = 0; k < 4; ++k) {
    int h = hex_value(s_[pos_ + k]);
    if (h < 0) ok = false;
    v = v * 16 + static_cast<unsigned>(h < 0 ? 0 : h);
  }
  pos_ += 4;
  if (!ok) return fail_here(msg::kInvalidEscape);
  out = v;
  return true;
}

// After a backslash. With out == nullptr the escape is only checked (surrogates are not paired).
bool JsonCursor::scan_escape(std::string* out) {
  if (pos_ >= s_.size()) return fail_here(msg::kEofString);
  char e = s_[pos_++];
  char plain = 0;
  switch (e) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': {
      unsigned n = 0;
      if (!read_hex4(n)) return false;
      // When only checking, the surrogate rules below are skipped, so a leading surrogate needs no
      // partner.
      if (!out) return true;
      if (n >= 0xDC00 && n <= 0xDFFF) return fail_here(msg::kLoneLeadingSurrogate);
      if (n < 0xD800 || n > 0xDBFF) {
        append_utf8(*out, static_cast<char32_t>(n));
        return true;
      }
      // A leading surrogate: a trailing one must follow as another \u escape.
      if (pos_ >= s_.size()) return fail_here(msg::kEofString);
      if (s_[pos_++] != '\\') return fail_here(msg::kUnexpectedEndOfHexEscape);
      if (pos_ >= s_.size()) return fail_here(msg::kEofString);
      if (s_[pos_++] != 'u') return fail_here(msg::kUnexpectedEndOfHexEscape);
      unsigned n2 = 0;
      if (!read_hex4(n2)) return false;
      if (n2 < 0xDC00 || n2 > 0xDFFF) return fail_here(msg::kLoneLeadingSurrogate);
      char32_t cp = 0x10000 + (((n - 0xD800) << 10) | (n2 - 0xDC00));
      append_utf8(*out, cp);
      return true;
    }
    default:
      return fail_here(msg::kInvalidEscape);
  }
  if (out) out->push_back(plain);
  return true;
}

// After the opening quote. With out == nullptr the string is skipped: checked for syntax but
// not for UTF-8.
bool JsonCursor::scan_string(std::string* out) {
  const std::size_t n = s_.size();
  // high records whether any byte of 0x80 or more was copied, so a pure ASCII string skips UTF-8
  // validation at its end.
  bool high = false;
  for (;;) {
    std::size_t i = pos_;
    // Copies each run of plain bytes in one append, stopping at a quote, a backslash or a control
    // byte.
    while (i < n) {
      unsigned char b = static_cast<unsigned char>(s_[i]);
      if (b == '"' || b == '\\' || b < 0x20) break;
      high |= b >= 0x80;
      ++i;
    }
    if (out) out->append(s_.data() + pos_, i - pos_);
    pos_ = i;
    if (pos_ >= n) return fail_here(msg::kEofString);
    char b = s_[pos_++];
    if (b == '"') {
      // The whole decoded text is validated once, after the closing quote, so an invalid-unicode
      // fault is placed on that quote.
      if (out && high && !is_valid_utf8(*out)) return fail_here(msg::kInvalidUnicode);
      return true;
    }
    // The control byte is consumed before the fault is stored, so the fault's column is that
    // byte's own.
    if (b != '\\') return fail_here(msg::kControlCharacter);
    if (!scan_escape(out)) return false;
  }
}

// The value at pos_ has the wrong type: reads it (a scalar completely, so that a fault inside it
// is reported first) and reports what it is.
bool JsonCursor::invalid_type(std::string_view what) {
  // The fault is placed after the whole scalar, at its last byte. For example, "7" read with
  // read_string gives invalid type: integer `7`, expected a string.
  if (error_) return false;
  int c = pos_ < s_.size() ? static_cast<unsigned char>(s_[pos_]) : -1;
  std::string found;
  switch (c) {
    case 'n':
      ++pos_;
      if (!parse_ident("ull")) return false;
      found = msg::kFoundNull;
      break;
    case 't':
      ++pos_;
      if (!parse_ident("rue")) return false;
      found = msg::found_bool(true);
      break;
    case 'f':
      ++pos_;
      if (!parse_ident("alse")) return false;
      found = msg::found_bool(false);
      break;
    case '"':
      ++pos_;
      // scratch_ keeps its capacity across calls, so quoting a wrong-typed string reuses one
      // buffer.
      scratch_.clear();
      if (!scan_string(&scratch_)) return false;
      found = msg::found_string(scratch_);
      break;
    case '[':
      // Containers are not read: the fault lands on the opening bracket.
      return fail_peek(msg::invalid_type(msg::kFoundSequence, what));
    case '{':
      return fail_peek(msg::invalid_type(msg::kFoundMap, what));
    default:
      if (c == '-' || is_digit(c)) {
        Number num;
        if (!parse_number(&num)) return false;
        if (num.kind == JsonValue::Kind::Unsigned) {
          found = msg::found_unsigned(num.u);
        } else if (num.kind == JsonValue::Kind::Signed) {
          found = msg::found_signed(num.i);
        } else {
          found = msg::found_float(num.f);
        }
        break;
      }
      return fail_peek(msg::kExpectedValue);
  }
  return fail_here(msg::invalid_type(found, what));
}

JsonCursor::Kind JsonCursor::peek_kind() {
  // Only the first byte decides, so a broken literal such as "nul" still yields Null here; its
  // fault appears when it is read.
  int c = value_start();
  switch (c) {
    case -1: return Kind::Fault;
    case 'n': return Kind::Null;
    case 't':
    case 'f': return Kind::Bool;
    case '"': return Kind::String;
    case '[': return Kind::Array;
    case '{': return Kind::Object;
    default:
      if (c == '-' || is_digit(c)) return Kind::Number;
      fail_peek(msg::kExpectedValue);
      return Kind::Fault;
  }
}

JsonCursor::Form JsonCursor::begin_record(std::string_view what) {
  int c = value_start();
  if (c < 0) return Form::Fault;
  // enter consumes the bracket; the caller then walks the contents with next_element or next_key,
  // which close the level.
  if (c == '[' || c == '{') return enter() ? (c == '[' ? Form::Array : Form::Object) : Form::Fault;
  invalid_type(what);
  return Form::Fault;
}

bool JsonCursor::begin_list(std::string_view what) {
  int c = value_start();
  if (c < 0) return false;
  if (c == '[') return enter();
  return invalid_type(what);
}

JsonCursor::Step JsonCursor::next_element() {
  if (error_) return Step::Fault;
  int c = peek_ws();
  // A ']' ends the array at once, also right after '[', and closes the level by lowering depth_.
  if (c == ']') {
    ++pos_;
    --depth_;
    return Step::End;
  }
  bool& first = first_[depth_];
  // A comma counts only after an element at this level. A comma before the first element is
  // returned as an Item and then fails in the read function with expected value.
  if (c == ',' && !first) {
    ++pos_;
    c = peek_ws();
    if (c == ']') {
      fail_peek(msg::kTrailingComma);
      return Step::Fault;
    }
    if (c < 0) {
      fail_peek(msg::kEofValue);
      return Step::Fault;
    }
    return Step::Item;
  }
  if (c < 0) {
    fail_peek(msg::kEofList);
    return Step::Fault;
  }
  // Two elements without a comma between them, as in "[1 2]", fail at the 2.
  if (!first) {
    fail_peek(msg::kExpectedListCommaOrEnd);
    return Step::Fault;
  }
  first = false;
  return Step::Item;
}

bool JsonCursor::end_array() {
  if (error_) return false;
  int c = peek_ws();
  if (c == ']') {
    ++pos_;
    --depth_;
    return true;
  }
  // For a reader of fixed length: reading two elements of "[1,2,3]" fails with trailing characters
  // at the 3, and "[1,2,]" fails with trailing comma.
  if (c == ',') {
    ++pos_;
    c = peek_ws();
    return fail_peek(c == ']' ? msg::kTrailingComma : msg::kTrailingCharacters);
  }
  return fail_peek(c < 0 ? msg::kEofList : msg::kTrailingCharacters);
}

JsonCursor::Step JsonCursor::next_key(std::string& key) {
  if (error_) return Step::Fault;
  int c = peek_ws();
  if (c == '}') {
    ++pos_;
    --depth_;
    return Step::End;
  }
  bool& first = first_[depth_];
  if (c == ',' && !first) {
    ++pos_;
    c = peek_ws();
  } else if (c < 0) {
    fail_peek(msg::kEofObject);
    return Step::Fault;
  } else if (first) {
    first = false;
  } else {
    fail_peek(msg::kExpectedObjectCommaOrEnd);
    return Step::Fault;
  }
  if (c == '"') {
    ++pos_;
    key.clear();
    // The key is decoded into the caller's string; the ':' is left for the next read call through
    // colon_pending_.
    if (!scan_string(&key)) return Step::Fault;
    colon_pending_ = true;
    return Step::Item;
  }
  // After a comma, '}' means a trailing comma and the end of the text a missing value; any other
  // byte, as in {1:2}, is a key that is not a string.
  fail_peek(c == '}' ? msg::kTrailingComma : c < 0 ? msg::kEofValue : msg::kKeyMustBeString);
  return Step::Fault;
}

bool JsonCursor::read_string(std::string& out) { return read_identifier(out, "a string"); }

bool JsonCursor::read_identifier(std::string& out, std::string_view what) {
  int c = value_start();
  if (c < 0) return false;
  if (c != '"') return invalid_type(what);
  ++pos_;
  out.clear();
  return scan_string(&out);
}

bool JsonCursor::read_bool(bool& out) {
  int c = value_start();
  if (c < 0) return false;
  if (c == 't') {
    ++pos_;
    out = true;
    return parse_ident("rue");
  }
  if (c == 'f') {
    ++pos_;
    out = false;
    return parse_ident("alse");
  }
  return invalid_type("a boolean");
}

bool JsonCursor::read_unsigned(std::uint64_t max, std::string_view what, std::uint64_t& out) {
  int c = value_start();
  if (c < 0) return false;
  // A number is parsed in full before its range is checked, so a syntax fault inside it is
  // reported first.
  if (c != '-' && !is_digit(c)) return invalid_type(what);
  Number num;
  if (!parse_number(&num)) return false;
  switch (num.kind) {
    // With max 255, "300" fails with invalid value: integer `300`, and "-1" with invalid value:
    // integer `-1`; "1.0" and "-0" are floating-point numbers and fail with invalid type.
    case JsonValue::Kind::Unsigned:
      if (num.u > max) return fail_here(msg::invalid_value(msg::found_unsigned(num.u), what));
      out = num.u;
      return true;
    case JsonValue::Kind::Signed:
      return fail_here(msg::invalid_value(msg::found_signed(num.i), what));
    default:
      return fail_here(msg::invalid_type(msg::found_float(num.f), what));
  }
}

bool JsonCursor::take_null(bool& is_null) {
  int c = value_start();
  if (c < 0) return false;
  // Only an 'n' counts as null; any other value is left unread, with a pending ':' already taken.
  is_null = c == 'n';
  if (!is_null) return true;
  ++pos_;
  return parse_ident("ull");
}

bool JsonCursor::read_value(JsonValue& out) { return read_value_inner(out); }

bool JsonCursor::read_value_inner(JsonValue& out) {
  int c = value_start();
  if (c < 0) return false;
  switch (c) {
    case 'n':
      ++pos_;
      out = JsonValue::null();
      return parse_ident("ull");
    case 't':
      ++pos_;
      out = JsonValue::boolean(true);
      return parse_ident("rue");
    case 'f':
      ++pos_;
      out = JsonValue::boolean(false);
      return parse_ident("alse");
    case '"': {
      ++pos_;
      std::string s;
      if (!scan_string(&s)) return false;
      out = JsonValue::string(std::move(s));
      return true;
    }
    case '[': {
      // Recursion here is bounded because each nested array and object passes through enter and
      // its depth budget.
      if (!enter()) return false;
      JsonValue::Array items;
      for (;;) {
        Step step = next_element();
        if (step == Step::Fault) return false;
        if (step == Step::End) break;
        items.emplace_back();
        if (!read_value_inner(items.back())) return false;
      }
      out = JsonValue::array(std::move(items));
      return true;
    }
    case '{': {
      if (!enter()) return false;
      JsonValue::Object members;
      // A repeated key keeps the place of its first occurrence and takes the last value. Large
      // objects get an index so that merging stays linear.
      constexpr std::size_t kIndexFrom = 16;
      std::unordered_map<std::string, std::size_t> index;
      std::string key;
      for (;;) {
        Step step = next_key(key);
        if (step == Step::Fault) return false;
        if (step == Step::End) break;
        JsonValue v;
        if (!read_value_inner(v)) return false;
        std::size_t found = members.size();
        // Below 16 members a linear search finds a repeated key. From 16 on, a hash index is built
        // once from the members so far and then kept up to date.
        if (members.size() < kIndexFrom) {
          for (std::size_t k = 0; k < members.size(); ++k) {
            if (members[k].first == key) {
              found = k;
              break;
            }
          }
        } else {
          if (index.empty()) {
            for (std::size_t k = 0; k < members.size(); ++k) index.emplace(members[k].first, k);
          }
          auto it = index.find(key);
          if (it != index.end()) {
            found = it->second;
          } else {
            index.emplace(key, members.size());
          }
        }
        if (found < members.size()) {
          // For {"a":1,"b":2,"a":3} this gives a = 3 in first place, then b = 2.
          members[found].second = std::move(v);
        } else {
          members.emplace_back(key, std::move(v));
        }
      }
      out = JsonValue::object(std::move(members));
      return true;
    }
    default:
      if (c == '-' || is_digit(c)) {
        Number num;
        if (!parse_number(&num)) return false;
        if (num.kind == JsonValue::Kind::Unsigned) {
          out = JsonValue::unsigned_integer(num.u);
        } else if (num.kind == JsonValue::Kind::Signed) {
          // num.i is negative here, because parse_number gives every non-negative integer as
          // Unsigned.
          out = JsonValue::signed_integer(num.i);
        } else {
          out = JsonValue::floating(num.f);
        }
        return true;
      }
      return fail_peek(msg::kExpectedValue);
  }
}

// Iterative: the open arrays and objects are kept on a heap stack, so a deeply nested value
// cannot exhaust the call stack.
bool JsonCursor::skip_value() {
  if (error_ || !take_colon()) return false;
  std::vector<char>& stack = skip_stack_;
  // skip_stack_ holds one '[' or '{' per open container and keeps its capacity between calls.
  stack.clear();
  for (;;) {
    // A value is expected here.
    int c = peek_ws();
    if (c < 0) return fail_peek(msg::kEofValue);
    bool opened = false;
    switch (c) {
      case 'n': ++pos_; if (!parse_ident("ull")) return false; break;
      case 't': ++pos_; if (!parse_ident("rue")) return false; break;
      case 'f': ++pos_; if (!parse_ident("alse")) return false; break;
      // Strings and numbers are only checked: escapes are not decoded and UTF-8 is not validated.
      case '"': ++pos_; if (!scan_string(nullptr)) return false; break;
      case '[':
      case '{':
        ++pos_;
        stack.push_back(static_cast<char>(c));
        opened = true;
        break;
      default:
        if (c == '-' || is_digit(c)) {
          if (!parse_number(nullptr)) return false;
          break;
        }
        return fail_peek(msg::kExpectedValue);
    }
    // After a value (or an opening bracket): close finished containers, then find where the
    // next value starts.
    bool need_key = false;
    if (opened) {
      char frame = stack.back();
      c = peek_ws();
      // An empty container closes at once and goes to the closing loop below as a finished value.
      if (c == (frame == '[' ? ']' : '}')) {
        ++pos_;
        stack.pop_back();
        opened = false;
      } else if (c < 0) {
        return fail_peek(frame == '[' ? msg::kEofList : msg::kEofObject);
      } else if (frame == '{') {
        need_key = true;
      } else {
        // In an array the first element starts right here, so the loop goes back to read it.
        continue;  // first element of an array
      }
    }
    if (!opened) {
      for (;;) {
        // An empty stack means the outermost value is finished.
        if (stack.empty()) return true;
        char frame = stack.back();
        c = peek_ws();
        if (c == ',') {
          ++pos_;
          need_key = frame == '{';
          break;
        }
        // A closing bracket finishes this container, which is itself a finished value of the one
        // around it, so closing goes on.
        if (c == (frame == '[' ? ']' : '}')) {
          ++pos_;
          stack.pop_back();
          continue;
        }
        if (c < 0) return fail_peek(frame == '[' ? msg::kEofList : msg::kEofObject);
        return fail_peek(frame == '[' ? msg::kExpectedListCommaOrEnd : msg::kExpectedObjectCommaOrEnd);
      }
    }
    if (need_key) {
      c = peek_ws();
      if (c < 0) return fail_peek(msg::kEofObject);
      // A '}' right after a comma is a trailing comma; any other byte starts a key that is not a
      // string.
      if (c != '"') return fail_peek(c == '}' ? msg::kTrailingComma : msg::kKeyMustBeString);
      ++pos_;
      if (!scan_string(nullptr)) return false;
      c = peek_ws();
      if (c != ':') return fail_peek(c < 0 ? msg::kEofObject : msg::kExpectedColon);
      ++pos_;
    } else if (!stack.empty() && stack.back() == '[') {
      c = peek_ws();
      // After a comma in an array, ']' is a trailing comma; any other byte is read as the next
      // value at the top of the loop.
      if (c == ']') return fail_peek(msg::kTrailingComma);
    }
  }
}

bool JsonCursor::finish() {
  if (error_) return false;
  // Trailing white space is allowed; the first other byte is reported at its own column.
  if (peek_ws() >= 0) return fail_peek(msg::kTrailingCharacters);
  return true;
}

}  // namespace harnwick
