// The texts of the faults that reading JSON into a record can meet. Shared by the text reader
// (json_reader.h) and the decoders of parsed values (json_value.h), so both speak alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace harnwick::json_msg {

// {found}: the value met where something else was expected.
inline constexpr std::string_view kFoundNull = "null";
inline constexpr std::string_view kFoundSequence = "sequence";
inline constexpr std::string_view kFoundMap = "map";
std::string found_bool(bool b);              // boolean `true`
std::string found_unsigned(std::uint64_t n);  // integer `7`
std::string found_signed(std::int64_t n);     // integer `-7`
// floating point `22.0`: the program's own double text (common/numbers.h, format_f64).
std::string found_float(double x);
// string "text": the text in double quotes, with `"`, `\` and control characters escaped
// (\n, \r, \t, \0, and \u{1b} for the other C0 and C1 controls and DEL).
std::string found_string(std::string_view s);

// Record messages.
std::string invalid_type(std::string_view found, std::string_view what);
std::string invalid_value(std::string_view found, std::string_view what);
std::string invalid_length(std::size_t n, std::string_view what);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// unknown variant `{tag}`, expected `a` or `b` (the tag as it was sent, not escaped).
std::string unknown_variant(std::string_view tag, std::string_view first, std::string_view second);

// Syntax messages.
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidUnicode = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

}  // namespace harnwick::json_msg
