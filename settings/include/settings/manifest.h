// The update file that the vendor's web site publishes for this program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace harnwick {

struct Manifest {
  std::optional<std::string> version;   // also read from "latest" and "build"
  std::optional<std::string> page;
  std::optional<std::string> download;  // also read from "downloadUrl" and "download_url"
  std::optional<std::string> url;
  std::optional<std::string> notes;     // also read from "changelog"

  bool operator==(const Manifest&) const = default;
};

// Reads the update file's JSON text by the settings reading rules. The error text ends with
// " at line L column C".
Result<Manifest> parse_manifest(std::string_view text);

}  // namespace harnwick
