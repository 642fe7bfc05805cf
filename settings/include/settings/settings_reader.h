// Reading the configuration records from JSON text (the text of settings.json).
#pragma once

#include <string_view>

#include "common/result.h"
#include "settings/records.h"

namespace harnwick {

// Reads one Settings value that fills the whole text (white space around it allowed). On the
// first fault returns its message followed by " at line L column C"; nothing partial.
Result<Settings> read_settings_json(std::string_view text);

}  // namespace harnwick
