// Reading the configuration records from JSON text (the text of settings.json).
#pragma once

#include <string_view>

#include "common/result.h"
#include "settings/records.h"

namespace harnwick {

// Reads one Settings value that fills the whole text (white space around it allowed). On the
// first fault returns its message followed by " at line L column C"; nothing partial.
// Positions follow common/json_reader.h. The members beside a radio source's "kind" are held
// until the source closes, so a fault in them (a missing, repeated or out-of-range rig or port,
// a source array of the wrong length) is reported at the source's closing bracket.
Result<Settings> read_settings_json(std::string_view text);

}  // namespace harnwick
