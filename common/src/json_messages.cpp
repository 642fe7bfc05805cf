/*
 * Builds the fault texts that JsonCursor and the JsonValue decoders put in their errors. A value
 * found is shown in backticks after a word for its kind, integers go through std::to_chars, and
 * strings are shown in double quotes with their quote, backslash and control characters escaped.
 */
#include "common/json_messages.h"

#include <charconv>

#include "common/numbers.h"
#include "common/utf8.h"

namespace harnwick::json_msg {

namespace {

template <class Int>
std::string decimal(Int n) {
  // 24 bytes hold any 64-bit integer: 20 digits for the largest unsigned value, 19 digits and a
  // minus sign for the smallest signed one.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}

std::string quoted(std::string_view prefix, std::string_view inner) {
  std::string out;
  out.reserve(prefix.size() + inner.size() + 2);
  // For example quoted("integer ", "7") gives integer `7`.
  out.append(prefix).append("`").append(inner).append("`");
  return out;
}

void append_hex_escape(std::string& out, char32_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  char buf[8];
  int n = 0;
  do {
    buf[n++] = kHex[c & 0xF];
    c >>= 4;
  } while (c != 0);
  out += "\\u{";
  while (n > 0) out += buf[--n];
  out += '}';
}

}  // namespace

std::string found_bool(bool b) { return quoted("boolean ", b ? "true" : "false"); }
std::string found_unsigned(std::uint64_t n) { return quoted("integer ", decimal(n)); }
std::string found_signed(std::int64_t n) { return quoted("integer ", decimal(n)); }
std::string found_float(double x) { return quoted("floating point ", format_f64(x)); }

std::string found_string(std::string_view s) {
  std::string out = "string \"";
  out.reserve(s.size() + 10);
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t start = pos;
    char32_t c = next_code_point(s, pos);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
          append_hex_escape(out, c);
        } else {
          // Printable code points keep their original bytes. An invalid sequence also lands here,
          // because its U+FFFD is above 0x9F, so its raw bytes are copied unchanged.
          out.append(s.substr(start, pos - start));
        }
    }
  }
  out += '"';
  return out;
}

std::string invalid_type(std::string_view found, std::string_view what) {
  std::string out = "invalid type: ";
  out.append(found).append(", expected ").append(what);
  return out;
}

std::string invalid_value(std::string_view found, std::string_view what) {
  std::string out = "invalid value: ";
  out.append(found).append(", expected ").append(what);
  return out;
}

std::string invalid_length(std::size_t n, std::string_view what) {
  std::string out = "invalid length ";
  out.append(decimal(n)).append(", expected ").append(what);
  return out;
}

std::string missing_field(std::string_view key) { return quoted("missing field ", key); }
std::string duplicate_field(std::string_view key) { return quoted("duplicate field ", key); }

std::string unknown_variant(std::string_view tag, std::string_view first, std::string_view second) {
  std::string out = quoted("unknown variant ", tag);
  // For example unknown variant `x`, expected `a` or `b`.
  out.append(", expected `").append(first).append("` or `").append(second).append("`");
  return out;
}

}  // namespace harnwick::json_msg
