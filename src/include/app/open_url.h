// The link opener: which links the program agrees to open in the browser, and opening one.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace harnwick {

// The hosts that links may name besides the vendor's web site, compared byte for byte: the QRZ
// web site and the donation page, each with and without "www.".
inline constexpr std::array<std::string_view, 4> kLinkHosts = {"qrz.com", "www.qrz.com", "ko-fi.com", "www.ko-fi.com"};

inline constexpr std::string_view kLinkRefusedText = "That link is not one this programme opens";

// How links are opened. `vendor_rule` is the first allow rule (an "https://" link to the
// vendor's web site); without one, only the fixed hosts are allowed. The opener program gets the
// link as its one argument; `extra_env` ("NAME=value") goes to its environment only (tests give
// a PATH there).
struct LinkOpener {
  std::function<bool(std::string_view url)> vendor_rule;
  std::string program = "xdg-open";
  std::vector<std::string> extra_env;

  // The program's own: is_allowed_url as the vendor rule, xdg-open from the PATH.
  static LinkOpener program_default();
};

// False for a link holding a control character, Unicode white space or a double quote; else true
// when the vendor rule allows it, or when it begins with exactly "https://" and its host (up to
// the first '/', '?' or '#') is one of kLinkHosts byte for byte.
bool link_is_allowed(std::string_view url, const std::function<bool(std::string_view)>& vendor_rule);

// Refuses with kLinkRefusedText, or starts the opener (no shell, no pipes, its own session)
// without waiting for it; a thread reaps it in the background. Fails with
// "Could not open the browser: {error}" when it cannot be started.
Status open_url(std::string_view url, const LinkOpener& opener);

}  // namespace harnwick
