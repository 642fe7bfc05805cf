// Fuzz target for the GPS sentence reader. Besides "never crash", a rejected line leaves the fix
// exactly as it was, every number it stores is finite, a time is always "hh:mm:ss", and the
// locator and distances computed from what it stores stay within their ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "hotspot-link/ftm400/geo.h"
#include "hotspot-link/ftm400/nmea.h"

namespace {

using namespace harnwick;

void check_finite(const std::optional<double>& v) {
  if (v && !std::isfinite(*v)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  GpsFix before;
  before.lat = 1.0;
  before.sats = 3;
  before.utc = "00:00:00";
  GpsFix fix = before;
  if (!parse_nmea(text, fix)) {
    if (!(fix == before)) __builtin_trap();
  }
  for (const auto* v : {&fix.lat, &fix.lon, &fix.alt_m, &fix.speed_kmh, &fix.course_deg}) check_finite(*v);
  if (fix.utc && (fix.utc->size() != 8 || (*fix.utc)[2] != ':' || (*fix.utc)[5] != ':')) __builtin_trap();

  if (fix.lat && fix.lon) {
    const std::string grid = maidenhead_locator(*fix.lat, *fix.lon);
    if (grid.size() != 6 || grid[0] < 'A' || grid[0] > 'R' || grid[2] < '0' || grid[2] > '9' || grid[4] < 'A' ||
        grid[4] > 'X') {
      __builtin_trap();
    }
    const DistanceBearing d = distance_and_bearing(*fix.lat, *fix.lon, 51.5, -0.12);
    if (!(d.distance_km >= 0.0 && d.distance_km <= 20016.0)) __builtin_trap();
    if (!(d.bearing_deg >= 0.0 && d.bearing_deg < 360.0)) __builtin_trap();
  }

  // The coordinate reader on its own: the input split at its first ',' into value and hemisphere.
  const std::size_t comma = text.find(',');
  const std::string_view value = text.substr(0, comma);
  const std::string_view hemisphere = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  check_finite(parse_nmea_coordinate(value, hemisphere));
  return 0;
}
