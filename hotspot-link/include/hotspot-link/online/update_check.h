// Asks the vendor's web site whether a newer build exists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "hotspot-link/online/allowed_url.h"
#include "hotspot-link/online/http_get.h"

namespace harnwick {

class JsonWriter;

// The update file's path on the vendor's web site (kVendorDomain).
inline constexpr std::string_view kUpdateFilePath = "/wp-json/zav/v1/updates/harnwick";

// The update file's address: "https://", kVendorDomain and kUpdateFilePath. Pure.
std::string update_file_address();

// The `check_update` answer.
struct UpdateInfo {
  std::string current;              // the running version, as passed in
  std::string latest;               // the update file's version, trimmed
  bool available = false;           // latest is newer than current
  std::optional<std::string> url;   // the file's first allowed link (page, download, url)
  std::optional<std::string> notes; // the file's notes, trimmed; none when blank

  bool operator==(const UpdateInfo&) const = default;
};

// Fetches the update file once with `fetcher` and compares its version with `current`. The
// body is a JSON update file or a short version text (under 32 bytes, starting with a digit or
// "v"). Errors: the fetcher's own text, "The update file is not readable: {error}", "The update
// file is not readable", "The update file has no version number". Thread-safe; keeps nothing.
Result<UpdateInfo> check_for_update(const HttpGet& fetcher, std::string_view address,
                                    std::string_view current);

// The numbers of a version text: trimmed, leading "v"/"V"s dropped, split at ".", "-" and "+";
// a piece that is not all digits or does not fit 64 bits counts 0. Never empty.
std::vector<std::uint64_t> version_numbers(std::string_view version);

// True when `candidate` is strictly newer than `reference` (missing numbers count 0).
bool is_newer_version(std::string_view candidate, std::string_view reference);

// Compact JSON: current, latest, available, url, notes (absent values as null).
void write_update_info(JsonWriter& w, const UpdateInfo& info);
std::string update_info_json(const UpdateInfo& info);

}  // namespace harnwick
