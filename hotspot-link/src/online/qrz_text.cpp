/*
 * Text helpers for the QRZ client. normalize_callsign turns user text into a bare callsign, and
 * percent_encode escapes query values. xml_text returns the trimmed, decoded text of the first
 * element with a given name. It relies on decode_references, which turns the five named references
 * and numeric references into UTF-8 and leaves anything else literal. The XML is searched as plain
 * text, not parsed.
 */
#include "hotspot-link/online/qrz_text.h"

#include <algorithm>

#include "common/text.h"
#include "common/utf8.h"

namespace harnwick {
namespace {

// The longest reference name decoded: the ";" lies at most this many bytes after the "&".
constexpr std::size_t kMaxReferenceSpan = 8;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character of a reference name (the text between "&" and ";"), or none.
std::optional<std::string> decode_reference(std::string_view name) {
  // Only these five names are known; any other name without a leading '#' stays as written.
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "amp") return "&";
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  if (!name.starts_with('#')) return std::nullopt;
  std::string_view digits = name.substr(1);
  unsigned base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  // A '+' after "#" or "#x" is skipped, so "#x41", "#+65" and "#65" all give the value 65.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;  // at most 6 digits fit the span, so this cannot overflow
  for (char c : digits) {
    int d = base == 16 ? hex_value(c) : (is_ascii_digit(c) ? c - '0' : -1);
    if (d < 0) return std::nullopt;
    value = value * base + static_cast<std::uint32_t>(d);
  }
  // Surrogate values and values above the Unicode range are refused, so such a reference is kept
  // as text.
  if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return std::nullopt;
  std::string out;
  append_utf8(out, static_cast<char32_t>(value));
  return out;
}

std::string decode_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out.push_back(text[i++]);
      continue;
    }
    std::size_t semi = text.find(';', i + 1);
    // A reference is tried only when its ';' lies within kMaxReferenceSpan bytes. Otherwise, or
    // when decoding fails, only the '&' is copied and the scan resumes after it, so "&foo;" comes
    // out unchanged.
    if (semi != std::string_view::npos && semi - i <= kMaxReferenceSpan) {
      if (auto decoded = decode_reference(text.substr(i + 1, semi - i - 1))) {
        out += *decoded;
        i = semi + 1;
        continue;
      }
    }
    out.push_back('&');
    ++i;
  }
  return out;
}

}  // namespace

bool looks_like_callsign(std::string_view text) {
  // Accepts 3 to 10 bytes of uppercase ASCII letters and digits with at least one of each, so both
  // "AB" and "ABC" fail.
  if (text.size() < 3 || text.size() > 10) return false;
  bool letter = false;
  bool digit = false;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      letter = true;
    } else if (is_ascii_digit(c)) {
      digit = true;
    } else {
      return false;
    }
  }
  return letter && digit;
}

std::string_view longest_callsign_part(const std::vector<std::string_view>& parts) {
  std::string_view best;
  for (std::string_view p : parts) {
    // Using >= means the last of several equally long parts wins.
    if (p.size() >= best.size()) best = p;
  }
  return best;
}

std::optional<std::string> normalize_callsign(std::string_view text) {
  std::string call = ascii_uppercase(trim(text));
  // A final '-' followed only by digits is cut off, so "ab1cd-7" becomes "AB1CD".
  std::size_t dash = call.rfind('-');
  if (dash != std::string::npos && dash + 1 < call.size() &&
      std::all_of(call.begin() + static_cast<std::ptrdiff_t>(dash) + 1, call.end(), is_ascii_digit)) {
    call.resize(dash);
  }
  std::vector<std::string_view> passing;
  std::string_view rest = call;
  // Splits on '/' and keeps only the parts that pass looks_like_callsign; "PA/AB1CD/P" keeps only
  // "AB1CD", since "PA" and "P" are too short.
  for (;;) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (looks_like_callsign(part)) passing.push_back(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (passing.empty()) return std::nullopt;
  return std::string(longest_callsign_part(passing));
}

std::optional<std::string> xml_text(std::string_view xml, std::string_view name) {
  std::string open = "<";
  open.append(name).push_back('>');
  std::string close = "</";
  close.append(name).push_back('>');
  std::size_t start = xml.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  start += open.size();
  // The close tag is sought only after the open tag; with no close tag the element gives none.
  std::size_t end = xml.find(close, start);
  if (end == std::string_view::npos) return std::nullopt;
  return decode_references(trim(xml.substr(start, end - start)));
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // Unreserved characters stay as they are. Every other byte, including each byte of a
    // multi-byte UTF-8 character, becomes '%' and two uppercase hex digits, so a space becomes
    // "%20".
    if (is_ascii_alnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
      out.push_back(ch);
    } else {
      auto b = static_cast<unsigned char>(ch);
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

}  // namespace harnwick
