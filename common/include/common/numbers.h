// Number forms written by the program: shortest round-trip decimal text for floats.
#pragma once

#include <string>

namespace harnwick {

// Shortest decimal text that reads back as the same value, at the value's own precision,
// in JSON number form (see json_writer.h for what is written for non-finite values).
std::string format_f64(double v);
std::string format_f32(float v);

}  // namespace harnwick
