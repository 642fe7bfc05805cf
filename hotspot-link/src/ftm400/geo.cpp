#include "hotspot-link/ftm400/geo.h"

#include <algorithm>
#include <cmath>

namespace harnwick {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// floor(v) limited to 0..max, computed without converting an out-of-range value to an integer.
int grid_index(double v, int max) {
  v = std::floor(v);
  if (!(v > 0.0)) return 0;  // negative, zero or not a number
  if (v >= double(max)) return max;
  return static_cast<int>(v);
}

}  // namespace

std::string maidenhead_locator(double lat, double lon) {
  const double x = lon + 180.0;
  const double y = lat + 90.0;
  std::string out(6, 'A');
  out[0] = char('A' + grid_index(x / 20.0, 17));
  out[1] = char('A' + grid_index(y / 10.0, 17));
  out[2] = char('0' + grid_index(std::fmod(x, 20.0) * 0.5, 9));
  out[3] = char('0' + grid_index(std::fmod(y, 10.0), 9));
  out[4] = char('A' + grid_index(std::fmod(x, 2.0) * 12.0, 23));
  out[5] = char('A' + grid_index(std::fmod(y, 1.0) * 24.0, 23));
  return out;
}

DistanceBearing distance_and_bearing(double lat1, double lon1, double lat2, double lon2) {
  const double p1 = lat1 * kDegToRad;
  const double p2 = lat2 * kDegToRad;
  const double dl = (lon2 - lon1) * kDegToRad;
  const double sp = std::sin((p2 - p1) / 2.0);
  const double sl = std::sin(dl / 2.0);
  // Rounding can lift `a` a hair above 1 for nearly opposite points; asin would then give NaN.
  const double a = std::clamp(sp * sp + std::cos(p1) * std::cos(p2) * sl * sl, 0.0, 1.0);
  const double theta = std::atan2(std::sin(dl) * std::cos(p2),
                                  std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl));
  return DistanceBearing{12742.0 * std::asin(std::sqrt(a)), std::fmod(theta / kDegToRad + 360.0, 360.0)};
}

}  // namespace harnwick
