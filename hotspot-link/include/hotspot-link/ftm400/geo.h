// Positions on the Earth: the Maidenhead locator of a position, and the great-circle distance and
// initial bearing between two positions. Pure functions.
#pragma once

#include <string>

namespace harnwick {

// The six-character locator (field, square, subsquare; upper case) of a position in decimal
// degrees. Values beyond the grid are held at its edges (latitude 90 and longitude 180 give
// "RR00AA"); NaN counts as the lower edge. No value is ever converted to an integer out of range.
std::string maidenhead_locator(double lat, double lon);

struct DistanceBearing {
  double distance_km = 0.0;  // on a sphere 12742 km across
  double bearing_deg = 0.0;  // from 0 up to (not including) 360
};

// From the own position (lat1, lon1) to a station (lat2, lon2), all in decimal degrees.
DistanceBearing distance_and_bearing(double lat1, double lon1, double lat2, double lon2);

}  // namespace harnwick
