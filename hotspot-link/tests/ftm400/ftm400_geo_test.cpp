#include "hotspot-link/ftm400/geo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace harnwick {
namespace {

TEST(Geo, Locators) {
  struct Case {
    double lat;
    double lon;
    std::string locator;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {51.3908333, -0.205, "IO91VJ"},
      {90.0, 180.0, "RR00AA"},     // the far corner is held at the grid's edge
      {-90.0, -180.0, "AA00AA"},
      {0.0, 0.0, "JJ00AA"},
      {52.94, -1.93, "IO92AW"},
      {-33.87, 151.21, "QF56OD"},
      {89.9999999, 179.9999999, "RR99XX"},
      {-91.0, -181.0, "AA00AA"},   // below the grid: every part at its lower edge
      {1e300, 1e300, "RR00AA"},    // far above it
      {nan, inf, "RA00AA"},        // NaN at the lower edge, infinity at the upper
  };
  for (const Case& c : cases) EXPECT_EQ(maidenhead_locator(c.lat, c.lon), c.locator) << c.lat << " " << c.lon;
}

TEST(Geo, DistanceAndBearing) {
  struct Case {
    double lat1, lon1, lat2, lon2;
    double km;
    double bearing;
  };
  const Case cases[] = {
      {0, 0, 0, 1, 111.19492664455873, 90.0},
      {0, 0, 1, 0, 111.19492664455873, 0.0},
      {0, 0, -1, 0, 111.19492664455873, 180.0},
      {0, 0, 0, -1, 111.19492664455873, 270.0},
      {52.94, -1.93, 52.94, -1.93, 0.0, 0.0},          // the same point
      {0, 179.5, 0, -179.5, 111.19492664455873, 90.0},  // across the antimeridian, the short way
      {0, 0, 0, 180, 20015.086796020572, 90.0},         // opposite points: half the circumference
      {0, 0, 90, 0, 10007.543398010286, 0.0},           // to the pole
  };
  for (const Case& c : cases) {
    const DistanceBearing d = distance_and_bearing(c.lat1, c.lon1, c.lat2, c.lon2);
    EXPECT_NEAR(d.distance_km, c.km, 1e-6) << c.lat2 << " " << c.lon2;
    EXPECT_NEAR(d.bearing_deg, c.bearing, 1e-9) << c.lat2 << " " << c.lon2;
    EXPECT_GE(d.bearing_deg, 0.0);
    EXPECT_LT(d.bearing_deg, 360.0);
  }
}

TEST(Geo, DistanceStaysANumberForWildCoordinates) {
  // Coordinates are not range-checked; rounding must still not push asin out of its domain.
  for (double lat : {-1e6, 89.99999999, 1e300}) {
    for (double lon : {-1e6, 180.0000001, 1e300}) {
      const DistanceBearing d = distance_and_bearing(-lat, -lon, lat, lon);
      EXPECT_TRUE(std::isfinite(d.distance_km)) << lat << " " << lon;
      EXPECT_TRUE(std::isfinite(d.bearing_deg)) << lat << " " << lon;
      EXPECT_LE(d.distance_km, 20015.086796020572 + 1e-6);
    }
  }
}

}  // namespace
}  // namespace harnwick
