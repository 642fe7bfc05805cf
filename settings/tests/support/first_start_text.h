// The settings file written on the first start (default settings), byte for byte.
#pragma once

namespace harnwick {

extern const char* const kFirstStartText;

}  // namespace harnwick
