/*
 * Serialises an FTM-400 snapshot to compact JSON with camelCase keys. write_ftm400_view writes the
 * top-level fields and nests the GPS object and one object per heard packet, in the newest-first
 * order the state keeps. baud, sats and gps are written as explicit null when absent.
 */
#include "hotspot-link/ftm400/ftm400_view.h"

#include "common/json_writer.h"

namespace harnwick {

void write_gps_view(JsonWriter& w, const GpsView& g) {
  w.begin_object();
  w.key("fix").boolean(g.fix);
  w.key("lat").optional_float64(g.lat);
  w.key("lon").optional_float64(g.lon);
  w.key("grid").optional_string(g.grid);
  w.key("altM").optional_float64(g.alt_m);
  w.key("speedKmh").optional_float64(g.speed_kmh);
  w.key("courseDeg").optional_float64(g.course_deg);
  w.key("sats");
  if (g.sats) {
    w.unsigned_integer(*g.sats);
  } else {
    w.null();
  }
  w.key("utc").optional_string(g.utc);
  w.end_object();
}

void write_aprs_entry(JsonWriter& w, const AprsEntry& e) {
  w.begin_object();
  w.key("seq").unsigned_integer(e.seq);
  w.key("time").string(e.time);
  w.key("call").string(e.call);
  w.key("kind").string(e.kind);
  w.key("distanceKm").optional_float64(e.distance_km);
  w.key("bearingDeg").optional_float64(e.bearing_deg);
  w.key("text").string(e.text);
  w.end_object();
}

void write_ftm400_view(JsonWriter& w, const Ftm400View& v) {
  w.begin_object();
  w.key("configured").boolean(v.configured);
  w.key("port").optional_string(v.port);
  w.key("baud");
  if (v.baud) {
    w.unsigned_integer(*v.baud);
  } else {
    w.null();
  }
  // The link state goes through the shared write_link_state under the key "link", the same as the
  // hotspot view.
  write_link_state(w, "link", v.link);
  w.key("linkDetail").optional_string(v.link_detail);
  w.key("quiet").boolean(v.quiet);
  w.key("gps");
  if (v.gps) {
    write_gps_view(w, *v.gps);
  } else {
    w.null();
  }
  w.key("heard").begin_array();
  for (const AprsEntry& e : v.heard) write_aprs_entry(w, e);
  w.end_array();
  w.key("lines").unsigned_integer(v.lines);
  w.key("unrecognised").begin_array();
  // The unrecognised raw lines are already sanitised by the state, so they are written as plain
  // strings.
  for (const std::string& line : v.unrecognised) w.string(line);
  w.end_array();
  w.key("demo").boolean(v.demo);
  w.end_object();
}

// Compact layout writes the whole snapshot as one JSON text, which take() returns.
std::string ftm400_view_json(const Ftm400View& v) {
  JsonWriter w(JsonWriter::Layout::Compact);
  write_ftm400_view(w, v);
  return w.take();
}

}  // namespace harnwick
