// settings.json: the defaults that belong with the records, and the key path in effect.
// Settings::load / save / clone themselves are declared in records.h.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "settings/records.h"

namespace harnwick {

// The program's own SSH private key when the settings name none: ".ssh/zav_harnwick" in the
// user's profile folder (USERPROFILE when set, even empty; else HOME; else ".").
std::filesystem::path default_key_path();

// "pi-star": the Pi user of a hotspot record that names none.
std::string default_hotspot_user();

// The stored keyPath trimmed of white space when it is present and not blank, else
// default_key_path(). The trimmed text is only used, never stored back.
std::filesystem::path effective_key_path(const std::optional<std::string>& key_path);
inline std::filesystem::path effective_key_path(const Settings& s) { return effective_key_path(s.key_path); }

// The operating system's description of an error number followed by " (os error {code})".
std::string os_error_text(int error_number);

}  // namespace harnwick
