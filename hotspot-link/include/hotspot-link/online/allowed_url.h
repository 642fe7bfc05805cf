// Which links the program offers and opens: only HTTPS links to the vendor's web site.
#pragma once

#include <string_view>

namespace harnwick {

// The vendor's web site: the update file's host and the one domain whose links are allowed.
inline constexpr std::string_view kVendorDomain = "zav.example.org";

// True for "https://" (exactly, lower case) followed by a host that holds no "@" or ":" and is,
// ignoring ASCII case, kVendorDomain or one of its sub-domains. A link holding a backslash
// anywhere is refused (browsers read it as "/", so it could hide another host). Pure.
bool is_allowed_url(std::string_view link);

}  // namespace harnwick
