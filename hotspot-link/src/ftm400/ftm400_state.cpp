/*
 * Holds what the FTM-400 monitor has learned and turns each received line into it. handle_line
 * trims and counts each line and joins an APRS monitor header with the line that follows it.
 * take_line sends the result to the NMEA parser first and then to the APRS parser, and snapshot
 * copies everything into a view. Heard packets and unrecognised lines are kept newest first in
 * capped lists. The reader, the ticker and the demo call these methods under the shared state's
 * mutex.
 */
#include "hotspot-link/ftm400/ftm400_state.h"

#include "common/text.h"
#include "common/utf8.h"
#include "hotspot-link/ftm400/aprs.h"
#include "hotspot-link/ftm400/geo.h"
#include "zav-hotspot-parser/log_time.h"

namespace harnwick {

// A system clock set before the epoch gives 0 rather than a negative time.
std::int64_t ftm400_unix_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : std::int64_t(ms);
}

bool Ftm400State::handle_line(std::string_view line, MonoInstant now, std::int64_t unix_ms) {
  const std::string_view t = trim(line);
  if (t.empty()) return false;
  last_line_at = now;
  ++line_count;

  // A held header waits for its body. If the next line is neither NMEA nor another header, the two
  // become "header:body". Otherwise the header is stored as unrecognised and the new line is
  // handled on its own; for example, a header followed by a $GPGGA sentence leaves the header
  // unrecognised and parses the GGA.
  if (pending_header) {
    std::string header = std::move(*pending_header);
    pending_header.reset();
    if (!t.starts_with('$') && !aprs_monitor_header(t)) {
      std::string joined(*aprs_monitor_header(header));
      joined.push_back(':');
      joined.append(t);
      take_line(joined, unix_ms);
      return true;
    }
    add_unrecognised(header);
  }
  if (aprs_monitor_header(t)) {
    pending_header = std::string(t);
    // Returns true because line_count, which snapshot shows, has changed.
    return true;
  }
  take_line(t, unix_ms);
  return true;
}

void Ftm400State::take_line(std::string_view line, std::int64_t unix_ms) {
  // Starts from the previous fix, so a GGA and an RMC merge: GGA supplies altitude and satellite
  // count, RMC supplies speed and course.
  GpsFix work = gps.value_or(GpsFix{});
  if (parse_nmea(line, work)) {
    gps = std::move(work);
    return;
  }
  std::optional<AprsPacket> packet = parse_aprs(line);
  if (!packet) {
    add_unrecognised(line);
    return;
  }
  ++packet_count;
  AprsEntry e;
  e.seq = packet_count;
  // A negative unix_ms shows as "00:00:00".
  e.time = unix_ms < 0 ? "00:00:00" : LogTime::from_epoch_ms(unix_ms).time_of_day();
  e.call = std::move(packet->source);
  e.kind = std::string(aprs_kind_text(packet->kind));
  // Distance and bearing are filled in only when there is a valid own fix with a position and the
  // packet also carries a position.
  if (gps && gps->fix && gps->lat && gps->lon && packet->lat && packet->lon) {
    const DistanceBearing db = distance_and_bearing(*gps->lat, *gps->lon, *packet->lat, *packet->lon);
    e.distance_km = db.distance_km;
    e.bearing_deg = db.bearing_deg;
  }
  e.text = std::move(packet->text);
  heard.push_front(std::move(e));
  while (heard.size() > kHeardMax) heard.pop_back();
}

void Ftm400State::add_unrecognised(std::string_view line) {
  unrecognised.push_front(sanitize_raw_line(line, kRawLineChars));
  while (unrecognised.size() > kUnrecognisedMax) unrecognised.pop_back();
}

// Only an online link can be quiet. Online with no line yet counts as quiet. A clock earlier than
// the last line reads as not quiet, and quiet needs strictly more than kQuietAfter.
bool Ftm400State::quiet_at(MonoInstant now) const {
  if (link != LinkState::Online) return false;
  if (!last_line_at) return true;
  if (now < *last_line_at) return false;
  return now - *last_line_at > kQuietAfter;
}

Ftm400View Ftm400State::snapshot(MonoInstant now) const {
  Ftm400View v;
  v.configured = config.has_value() || demo;
  if (config) {
    v.port = config->port;
    v.baud = config->baud;
  }
  v.link = link;
  v.link_detail = link_detail;
  v.quiet = quiet_at(now);
  if (gps) {
    GpsView g;
    g.fix = gps->fix;
    g.lat = gps->lat;
    g.lon = gps->lon;
    if (gps->fix && gps->lat && gps->lon) g.grid = maidenhead_locator(*gps->lat, *gps->lon);
    g.alt_m = gps->alt_m;
    g.speed_kmh = gps->speed_kmh;
    g.course_deg = gps->course_deg;
    g.sats = gps->sats;
    g.utc = gps->utc;
    v.gps = std::move(g);
  }
  v.heard.assign(heard.begin(), heard.end());
  v.lines = line_count;
  v.unrecognised.assign(unrecognised.begin(), unrecognised.end());
  v.demo = demo;
  return v;
}

// limit counts kept code points, not bytes. C0 controls, DEL and the C1 range are dropped and not
// counted, so "A\tB" with limit 2 gives "AB".
std::string sanitize_raw_line(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t kept = 0;
  std::size_t pos = 0;
  while (pos < text.size() && kept < limit) {
    const char32_t c = next_code_point(text, pos);
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) continue;
    append_utf8(out, c);
    ++kept;
  }
  return out;
}

}  // namespace harnwick
