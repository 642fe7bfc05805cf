/*
 * Checks, repairs, encodes and walks UTF-8 text, all built on one strict decoder that accepts only
 * shortest-form sequences of scalar values. is_valid_utf8 skips ASCII eight bytes at a time and
 * hands the other bytes to the decoder; utf8_lossy copies valid text unchanged and otherwise swaps
 * each invalid run for a replacement sequence; next_code_point moves a caller's position forward.
 * append_utf8 encodes one code point, and utf8_prefix cuts text after a count of code points by
 * looking only at lead bytes.
 */
#include "common/utf8.h"

#include <cstdint>
#include <cstring>

namespace harnwick {

namespace {

// Decodes one code point at s[pos]. On success returns true, sets cp and len. On failure sets
// len to the length of the maximal invalid subpart (at least 1).
bool decode_at(std::string_view s, std::size_t pos, char32_t& cp, std::size_t& len) {
  // Callers must pass pos < s.size(). On failure, len covers the lead byte plus the continuation
  // bytes accepted so far. For E2 82 followed by a quote, len is 2: both bytes become one
  // replacement and the quote is read next.
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    cp = b0;
    len = 1;
    return true;
  }
  int need;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  char32_t value;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    // E0 and F0 raise the floor of the second byte to rule out overlong forms; ED and F4 lower its
    // ceiling. Third and fourth bytes always take 80..BF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    // Leads 80..C1 and F5..FF are rejected one byte at a time; C0 and C1 could only start overlong
    // two-byte forms.
    len = 1;
    return false;
  }
  std::size_t i = pos + 1;
  for (int k = 0; k < need; ++k, ++i) {
    if (i >= s.size()) {
      len = i - pos;
      return false;
    }
    const auto b = static_cast<unsigned char>(s[i]);
    const unsigned char l = (k == 0) ? lo : 0x80;
    const unsigned char h = (k == 0) ? hi : 0xBF;
    if (b < l || b > h) {
      len = i - pos;
      return false;
    }
    value = (value << 6) | (b & 0x3F);
  }
  cp = value;
  len = i - pos;
  return true;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    // Plain ASCII, the usual case, is passed over eight bytes at a time.
    while (s.size() - pos >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + pos, 8);
      // The mask is nonzero if any of the eight bytes has its high bit set. memcpy reads the word
      // with no alignment requirement.
      if ((word & 0x8080808080808080ull) != 0) break;
      pos += 8;
    }
    if (pos == s.size()) break;
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
      continue;
    }
    char32_t cp;
    std::size_t len;
    if (!decode_at(s, pos, cp, len)) return false;
    pos += len;
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  // Valid text skips the decoding loop; invalid runs can grow the output, since one invalid byte
  // becomes three.
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t pos = 0;
  while (pos < s.size()) {
    char32_t cp;
    std::size_t len;
    if (decode_at(s, pos, cp, len)) {
      out.append(s.data() + pos, len);
    } else {
      out.append("\xEF\xBF\xBD");
    }
    pos += len;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  // After this clamp the four-byte branch sees at most 0x10FFFF, so c >> 18 is at most 4. Example:
  // 0xE9 takes the two-byte branch and gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

char32_t next_code_point(std::string_view s, std::size_t& pos) {
  // At or past the end it returns 0xFFFD without moving pos, so a loop has to test pos itself.
  if (pos >= s.size()) return 0xFFFD;
  char32_t cp;
  std::size_t len;
  const bool ok = decode_at(s, pos, cp, len);
  pos += len;
  return ok ? cp : char32_t{0xFFFD};
}

std::string_view utf8_prefix(std::string_view s, std::size_t max_code_points) {
  if (s.size() <= max_code_points) return s;  // never more code points than bytes
  // Counts bytes that are not of the form 10xxxxxx and cuts just before lead number max+1.
  // Example: "aéb" is 4 bytes with max 2; the lead 'b' arrives with count 2, so 3 bytes are
  // returned.
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool starts_code_point = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    if (starts_code_point && count++ == max_code_points) return s.substr(0, i);
  }
  return s;
}

}  // namespace harnwick
