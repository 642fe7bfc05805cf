/*
 * Checks the exact JSON text ftm400_view_json builds from an Ftm400View. Member names are in camel
 * case, the order is fixed and absent values are written as null.
 */
#include "hotspot-link/ftm400/ftm400_view.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace harnwick {
namespace {

// A default view has nothing configured, the link connecting, no GPS and empty lists.
TEST(Ftm400ViewJson, AnUnconfiguredReader) {
  EXPECT_EQ(ftm400_view_json(Ftm400View{}),
            "{\"configured\":false,\"port\":null,\"baud\":null,\"link\":\"connecting\",\"linkDetail\":null,"
            "\"quiet\":false,\"gps\":null,\"heard\":[],\"lines\":0,\"unrecognised\":[],\"demo\":false}");
}

TEST(Ftm400ViewJson, EveryMemberInThePagesOrder) {
  Ftm400View v;
  v.configured = true;
  v.port = "COM3";
  v.baud = 9600;
  v.link = LinkState::Offline;
  v.link_detail = "The serial port closed.";
  v.quiet = false;
  GpsView g;
  g.fix = true;
  g.lat = 51.5;
  g.lon = -0.25;
  g.grid = "IO91WM";
  // Small values come out in exponent form as 1e-6, and whole ones such as 270.0 keep their
  // fraction.
  g.alt_m = 1e-6;
  // A NaN course is written as null, like the unset speed.
  g.course_deg = std::numeric_limits<double>::quiet_NaN();
  g.sats = 7;
  g.utc = "10:15:00";
  v.gps = g;
  // Quotes and the tab are escaped in the output, while the UTF-8 bytes pass through unchanged.
  v.heard.push_back(AprsEntry{41, "09:57:55", "G4ABC", "position", 12.5, 270.0, "say \"hi\"\t\xC3\xA9"});
  v.heard.push_back(AprsEntry{40, "09:57:00", "M0X-1", "message", std::nullopt, std::nullopt, ""});
  v.lines = 3;
  v.unrecognised = {"x", "y"};
  v.demo = true;
  EXPECT_EQ(ftm400_view_json(v),
            "{\"configured\":true,\"port\":\"COM3\",\"baud\":9600,\"link\":\"offline\","
            "\"linkDetail\":\"The serial port closed.\",\"quiet\":false,"
            "\"gps\":{\"fix\":true,\"lat\":51.5,\"lon\":-0.25,\"grid\":\"IO91WM\",\"altM\":1e-6,\"speedKmh\":null,"
            "\"courseDeg\":null,\"sats\":7,\"utc\":\"10:15:00\"},"
            "\"heard\":[{\"seq\":41,\"time\":\"09:57:55\",\"call\":\"G4ABC\",\"kind\":\"position\",\"distanceKm\":12.5,"
            "\"bearingDeg\":270.0,\"text\":\"say \\\"hi\\\"\\t\xC3\xA9\"},"
            "{\"seq\":40,\"time\":\"09:57:00\",\"call\":\"M0X-1\",\"kind\":\"message\",\"distanceKm\":null,"
            "\"bearingDeg\":null,\"text\":\"\"}],"
            "\"lines\":3,\"unrecognised\":[\"x\",\"y\"],\"demo\":true}");
}

}  // namespace
}  // namespace harnwick
