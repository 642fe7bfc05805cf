// settings.json: the defaults that belong with the records, and the key path in effect.
// Settings::load / save / clone themselves are declared in records.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/small_files.h"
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

// The longest settings file that is read: real ones are a few kilobytes.
inline constexpr std::uint64_t kSettingsFileLimit = std::uint64_t{4} << 20;

// Why a path that names `kind` (not a regular file) cannot be read or saved as the settings file:
// the system's text for a folder, else "it is a named pipe, not a regular file" and the like.
std::string not_a_file_text(FileKind kind);

// "{name}.{kind}-{UTC time}" beside `file` (the time as "20261214T181028Z"), with "-{n}" added for
// n from 2 on: the names a file is kept under, tried for n = 1 to kMaxKeptNames until one is free.
std::filesystem::path kept_file_name(const std::filesystem::path& file, std::string_view kind,
                                     std::chrono::system_clock::time_point now, int n);
inline constexpr int kMaxKeptNames = 1000;

// Where keep_unusable_settings_file put the settings file that could not be used.
struct KeptSettingsFile {
  std::filesystem::path path;  // the name the old file is kept under
  bool saved = false;          // the new settings already took its place, so no save is left to do
};

// Before the first save replaces a settings file that could not be used: gives the file that a save
// to `path` would replace (links followed) the further name "{name}.unreadable-{UTC time}" beside
// it, with "-2", "-3" ... added while that name is taken, so it keeps its bytes and mode; where the
// system refuses that second name, the kept name gets a copy, and the file stays in place until
// the save replaces it. Where it can be neither linked nor read (another user's file), `next` is
// saved by swapping it in for the file in one step, and the file then moves to the kept name
// (`saved` is set). Returns the kept file; none when no regular file is there; the error when it
// could not be kept, and then nothing was written.
Result<std::optional<KeptSettingsFile>> keep_unusable_settings_file(const std::filesystem::path& path,
                                                                    const Settings& next,
                                                                    std::chrono::system_clock::time_point now);

// The notice once the file that could not be used (SettingsLoad::unusable) was kept as `kept`.
std::string kept_file_notice(std::string_view unusable, const std::filesystem::path& kept);

}  // namespace harnwick
