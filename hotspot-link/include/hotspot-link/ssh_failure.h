// Turns what an ended SSH client left behind into the sentence the operator sees.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "hotspot-link/source.h"

namespace harnwick {

// `error_text`: the client's last error lines joined with "\n" (may be empty); `any_line`: at
// least one line of standard output arrived; `exit_code`: the client's exit code when known.
// Always gives a failure: the first matching row of the client's known phrases (case ignored),
// else "ssh said: {last non-blank error line}", else the exit code, else "ssh ended.".
SourceError explain_ssh_failure(std::string_view error_text, bool any_line,
                                std::optional<std::int32_t> exit_code);

}  // namespace harnwick
