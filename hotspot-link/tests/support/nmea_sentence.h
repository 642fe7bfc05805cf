// Building NMEA sentences for tests.
#pragma once

#include <string>
#include <string_view>

namespace harnwick {

// "$" + body + "*" + the two upper-case hex digits of the XOR of the body's bytes.
std::string nmea_sentence(std::string_view body);

}  // namespace harnwick
