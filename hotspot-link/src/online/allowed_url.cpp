/*
 * Accepts only https links whose host is kVendorDomain itself or a subdomain of it, compared
 * ignoring ASCII case.
 */
#include "hotspot-link/online/allowed_url.h"

#include "common/text.h"

namespace harnwick {

bool is_allowed_url(std::string_view link) {
  constexpr std::string_view kScheme = "https://";
  if (!link.starts_with(kScheme)) return false;
  // A backslash is a "/" to a browser: "https://evil.example\.<domain>" would open evil.example.
  if (link.find('\\') != std::string_view::npos) return false;
  std::string_view rest = link.substr(kScheme.size());
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  // Refusing "@" and ":" keeps user info and ports out of the host, so a name before an "@" cannot
  // pass for the host.
  if (host.find_first_of("@:") != std::string_view::npos) return false;
  if (equals_ignore_ascii_case(host, kVendorDomain)) return true;
  // The byte just before the suffix must be a dot, so a host that merely ends in the same letters
  // fails.
  return host.size() > kVendorDomain.size() && ends_with_ignore_ascii_case(host, kVendorDomain) &&
         host[host.size() - kVendorDomain.size() - 1] == '.';
}

}  // namespace harnwick
