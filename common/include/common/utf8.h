// UTF-8 validation and lossy decoding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace harnwick {

bool is_valid_utf8(std::string_view s);

// Replaces each maximal invalid subpart with one U+FFFD; valid text comes back unchanged.
std::string utf8_lossy(std::string_view s);

// The first `max_code_points` code points of a valid UTF-8 text (all of it when it is shorter);
// a multi-byte sequence is never split.
std::string_view utf8_prefix(std::string_view s, std::size_t max_code_points);

// Appends the UTF-8 form of a code point (surrogates and values above U+10FFFF become U+FFFD).
void append_utf8(std::string& out, char32_t c);

// Decodes the code point that starts at s[pos] and advances pos. An invalid sequence yields
// U+FFFD and advances over its maximal invalid subpart.
char32_t next_code_point(std::string_view s, std::size_t& pos);

}  // namespace harnwick
