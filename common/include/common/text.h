// Text helpers: Unicode white space, trimming and splitting, ASCII case, the strict number
// readers used wherever a number is read from text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harnwick {

// True for a code point of the Unicode White_Space set.
bool is_white_space(char32_t c);

// Removes Unicode white space (multi-byte forms included) at both ends / one end.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);

// True when the text is empty or white space only.
bool is_blank(std::string_view s);

// Splits at runs of Unicode white space; no empty pieces.
std::vector<std::string_view> split_white(std::string_view s);

// ASCII helpers: only A-Z / a-z / 0-9 count.
constexpr bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alnum(char c) { return is_ascii_letter(c) || is_ascii_digit(c); }
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
std::string ascii_lowercase(std::string_view s);
std::string ascii_uppercase(std::string_view s);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignore_ascii_case(std::string_view s, std::string_view prefix);
bool ends_with_ignore_ascii_case(std::string_view s, std::string_view suffix);
// Byte offset of the first match of `needle` ignoring ASCII case, or npos.
std::size_t find_ignore_ascii_case(std::string_view haystack, std::string_view needle, std::size_t from = 0);

// Unicode lower case of a UTF-8 text (invalid bytes are kept as they are).
std::string unicode_lowercase(std::string_view s);

// Strict number readers: an unsigned integer is an optional '+' and one or more ASCII digits and
// nothing else, within the range of the type; a signed one may also begin with '-'. No blanks.
std::optional<std::uint64_t> parse_u64(std::string_view s);
std::optional<std::uint32_t> parse_u32(std::string_view s);
std::optional<std::uint16_t> parse_u16(std::string_view s);
std::optional<std::uint8_t> parse_u8(std::string_view s);
std::optional<std::int64_t> parse_i64(std::string_view s);
std::optional<std::int32_t> parse_i32(std::string_view s);

// The one fraction reader of the program: an optional sign, digits with an optional point where
// the digits on one side may be missing, an optional exponent, or "inf", "infinity", "nan" in any
// case. Locale-independent; rounds straight from the text to the target precision; too large a
// value becomes infinite. No blanks.
std::optional<double> parse_f64(std::string_view s);
std::optional<float> parse_f32(std::string_view s);

}  // namespace harnwick
