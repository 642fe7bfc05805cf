#include "common/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "common/utf8.h"
#include "unicode_lower_table.h"

namespace harnwick {

bool is_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  if (c == 0x85 || c == 0xA0 || c == 0x1680) return true;
  if (c < 0x2000) return false;
  return (c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

namespace {

// Decodes the code point at pos (advancing pos); invalid bytes are never white space.
char32_t decode(std::string_view s, std::size_t& pos) {
  const auto b = static_cast<unsigned char>(s[pos]);
  if (b < 0x80) {
    ++pos;
    return b;
  }
  return next_code_point(s, pos);
}

}  // namespace

std::string_view trim_start(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t next = pos;
    if (!is_white_space(decode(s, next))) break;
    pos = next;
  }
  return s.substr(pos);
}

std::string_view trim_end(std::string_view s) {
  // Walks back from the end. A lead byte (anything but 10xxxxxx) always starts a code point,
  // whatever comes before it, so the last code point starts at the last lead byte; it is white
  // space only when it decodes validly right up to the end.
  std::size_t end = s.size();
  while (end > 0) {
    const auto last = static_cast<unsigned char>(s[end - 1]);
    if (last < 0x80) {
      if (!is_white_space(last)) break;
      --end;
      continue;
    }
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t pos = start;
    const char32_t c = next_code_point(s.substr(0, end), pos);
    if (pos != end || !is_white_space(c)) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

bool is_blank(std::string_view s) { return trim_start(s).empty(); }

std::vector<std::string_view> split_white(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < s.size()) {
    const std::size_t here = pos;
    const char32_t c = decode(s, pos);
    if (is_white_space(c)) {
      if (start != std::string_view::npos) {
        out.push_back(s.substr(start, here - start));
        start = std::string_view::npos;
      }
    } else if (start == std::string_view::npos) {
      start = here;
    }
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

std::string ascii_lowercase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string ascii_uppercase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool starts_with_ignore_ascii_case(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equals_ignore_ascii_case(s.substr(0, prefix.size()), prefix);
}

bool ends_with_ignore_ascii_case(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         equals_ignore_ascii_case(s.substr(s.size() - suffix.size()), suffix);
}

std::size_t find_ignore_ascii_case(std::string_view haystack, std::string_view needle,
                                   std::size_t from) {
  if (from > haystack.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  if (needle.size() > haystack.size()) return std::string_view::npos;
  const std::size_t last = haystack.size() - needle.size();
  for (std::size_t i = from; i <= last; ++i) {
    if (equals_ignore_ascii_case(haystack.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

// ---------------------------------------------------------------------------------------------
// Unicode lower case

namespace {

char32_t simple_lower(char32_t c) {
  using detail::kLowerRuns;
  // Last run whose first code point is <= c.
  const auto* end = std::end(kLowerRuns);
  const auto* it = std::upper_bound(std::begin(kLowerRuns), end, c,
                                    [](char32_t v, const detail::LowerRun& r) { return v < r.first; });
  if (it == std::begin(kLowerRuns)) return c;
  const auto& r = *(it - 1);
  const char32_t offset = c - r.first;
  if (offset % static_cast<char32_t>(r.stride) != 0) return c;
  if (offset / static_cast<char32_t>(r.stride) >= static_cast<char32_t>(r.count)) return c;
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + r.delta);
}

// A letter that has a case (changes under lower- or upper-casing, approximated by the lower table
// and the simple check that it is itself a lower-case form of something).
bool is_cased(char32_t c) {
  if (c < 0x80) return is_ascii_letter(static_cast<char>(c));
  if (simple_lower(c) != c) return true;
  // Lower-case letters: look for an upper-case letter that maps to c (Greek and Latin cover the
  // final-sigma rule in practice).
  return (c >= 0xDF && c <= 0x24F && c != 0xF7) || (c >= 0x3AC && c <= 0x3CE) ||
         (c >= 0x430 && c <= 0x45F);
}

}  // namespace

std::string unicode_lowercase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  char32_t prev = 0;
  while (pos < s.size()) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
      out.push_back(ascii_lower(static_cast<char>(b)));
      prev = b;
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    const char32_t c = next_code_point(s, pos);
    const bool invalid = (c == 0xFFFD) && !(pos - start == 3 &&
                                            static_cast<unsigned char>(s[start]) == 0xEF &&
                                            static_cast<unsigned char>(s[start + 1]) == 0xBF &&
                                            static_cast<unsigned char>(s[start + 2]) == 0xBD);
    if (invalid) {
      out.append(s.substr(start, pos - start));  // kept as they are
      prev = 0;
      continue;
    }
    if (c == 0x130) {
      out.append("i\xCC\x87");  // LATIN CAPITAL LETTER I WITH DOT ABOVE -> i + COMBINING DOT ABOVE
    } else if (c == 0x3A3) {
      // Final sigma: after a cased letter and not before one.
      bool final_form = is_cased(prev);
      if (final_form && pos < s.size()) {
        std::size_t look = pos;
        const char32_t next = next_code_point(s, look);
        if (is_cased(next)) final_form = false;
      }
      append_utf8(out, final_form ? char32_t{0x3C2} : char32_t{0x3C3});
    } else {
      append_utf8(out, simple_lower(c));
    }
    prev = c;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Integers

namespace {

template <class T>
std::optional<T> parse_unsigned(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (!is_ascii_digit(c)) return std::nullopt;
  }
  T v{};
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

template <class T>
std::optional<T> parse_signed(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (!is_ascii_digit(c)) return std::nullopt;
  }
  using U = std::make_unsigned_t<T>;
  U magnitude{};
  const auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  const U max_pos = static_cast<U>(std::numeric_limits<T>::max());
  if (!negative) {
    if (magnitude > max_pos) return std::nullopt;
    return static_cast<T>(magnitude);
  }
  if (magnitude > max_pos + 1) return std::nullopt;
  if (magnitude == max_pos + 1) return std::numeric_limits<T>::min();
  return static_cast<T>(-static_cast<T>(magnitude));
}

}  // namespace

std::optional<std::uint64_t> parse_u64(std::string_view s) { return parse_unsigned<std::uint64_t>(s); }
std::optional<std::uint32_t> parse_u32(std::string_view s) { return parse_unsigned<std::uint32_t>(s); }
std::optional<std::uint16_t> parse_u16(std::string_view s) { return parse_unsigned<std::uint16_t>(s); }
std::optional<std::uint8_t> parse_u8(std::string_view s) { return parse_unsigned<std::uint8_t>(s); }
std::optional<std::int64_t> parse_i64(std::string_view s) { return parse_signed<std::int64_t>(s); }
std::optional<std::int32_t> parse_i32(std::string_view s) { return parse_signed<std::int32_t>(s); }

// ---------------------------------------------------------------------------------------------
// Fractions

namespace {

// Checks the decimal form (no sign): digits with an optional point (at least one digit on one
// side), then an optional exponent. Returns false for anything else. Sets `overflows` to whether
// a value that the converter reports out of range is too large (true) or too small (false).
bool check_decimal(std::string_view s, bool& too_large) {
  std::size_t i = 0;
  std::size_t int_digits = 0, frac_digits = 0;
  std::int64_t first_sig = 0;  // decimal exponent of the first non-zero digit, without exponent
  bool seen_nonzero = false;
  while (i < s.size() && is_ascii_digit(s[i])) {
    if (!seen_nonzero && s[i] != '0') {
      seen_nonzero = true;
      first_sig = 0;
    }
    if (seen_nonzero) ++first_sig;
    ++i;
    ++int_digits;
  }
  if (seen_nonzero) first_sig -= 1;  // d.ddd form: exponent = number of integer digits - 1
  if (i < s.size() && s[i] == '.') {
    ++i;
    std::int64_t zeros = 0;
    while (i < s.size() && is_ascii_digit(s[i])) {
      if (!seen_nonzero) {
        if (s[i] != '0') {
          seen_nonzero = true;
          first_sig = -(zeros + 1);
        } else {
          ++zeros;
        }
      }
      ++i;
      ++frac_digits;
    }
  }
  if (int_digits + frac_digits == 0) return false;
  std::int64_t exp = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      neg = s[i] == '-';
      ++i;
    }
    if (i >= s.size()) return false;
    while (i < s.size() && is_ascii_digit(s[i])) {
      if (exp < 1'000'000'000) exp = exp * 10 + (s[i] - '0');
      ++i;
    }
    if (neg) exp = -exp;
  }
  if (i != s.size()) return false;
  too_large = seen_nonzero && (first_sig + exp) > 0;
  return true;
}

template <class T>
std::optional<T> parse_fraction(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  T value;
  if (is_ascii_letter(s.front())) {
    if (equals_ignore_ascii_case(s, "inf") || equals_ignore_ascii_case(s, "infinity")) {
      value = std::numeric_limits<T>::infinity();
    } else if (equals_ignore_ascii_case(s, "nan")) {
      value = std::numeric_limits<T>::quiet_NaN();
    } else {
      return std::nullopt;
    }
  } else {
    bool too_large = false;
    if (!check_decimal(s, too_large)) return std::nullopt;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
      value = too_large ? std::numeric_limits<T>::infinity() : T(0);
    } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
      return std::nullopt;
    }
  }
  return negative ? -value : value;
}

}  // namespace

std::optional<double> parse_f64(std::string_view s) { return parse_fraction<double>(s); }
std::optional<float> parse_f32(std::string_view s) { return parse_fraction<float>(s); }

}  // namespace harnwick
