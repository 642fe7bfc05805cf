// The system's own words for an error number, as the operator's messages quote them.
// Thread-safe.
#pragma once

#include <string>

namespace harnwick {

// The system's text for `error_number` ("No such file or directory"), without the number.
std::string system_error_text(int error_number);

}  // namespace harnwick
