/*
 * Wraps an NMEA body with its checksum for tests.
 */
#include "nmea_sentence.h"

#include <cstdint>

namespace harnwick {

std::string nmea_sentence(std::string_view body) {
  std::uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<std::uint8_t>(c);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s = "$";
  s.append(body).push_back('*');
  // High then low nibble, e.g. sum 0x4F gives "4F".
  s.push_back(kHex[sum >> 4]);
  s.push_back(kHex[sum & 0xF]);
  return s;
}

}  // namespace harnwick
