// Number forms written by the program: shortest round-trip decimal text for floats.
#pragma once

#include <string>

namespace harnwick {

// Shortest decimal text that reads back as the same value, at the value's own precision,
// in JSON number form (see json_writer.h for what is written for non-finite values):
//   zero is "0.0" or "-0.0"; plain notation while the decimal exponent E of the first digit is
//   from -5 to 15 (double) or -6 to 12 (single), a whole number ending in ".0" (20.0, 14074000.0);
//   otherwise exponent notation with a signed exponent (1e+16, 2.5e-7). A value that is not
//   finite gives "null".
std::string format_f64(double v);
std::string format_f32(float v);

// The same texts, appended to `out` without a temporary string.
void append_f64(std::string& out, double v);
void append_f32(std::string& out, float v);

}  // namespace harnwick
