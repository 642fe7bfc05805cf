// The FTM-400 reader's state, shared by the reader (or the demo feed), its ticker and the
// application core's snapshots behind one mutex: the radio's own position, the APRS packets
// heard, the lines that were neither, and the serial link.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "hotspot-link/ftm400/ftm400_view.h"
#include "hotspot-link/ftm400/nmea.h"
#include "hotspot-link/shared_state.h"
#include "settings/link_state.h"
#include "settings/records.h"

namespace harnwick {

// A reading of the monotonic clock.
using MonoInstant = std::chrono::steady_clock::time_point;

// The system clock in Unix milliseconds; 0 for a clock before 1970.
std::int64_t ftm400_unix_ms();

// Not thread-safe: every access happens under the mutex of its Guarded holder.
struct Ftm400State {
  static constexpr std::size_t kHeardMax = 40;
  static constexpr std::size_t kUnrecognisedMax = 6;
  static constexpr std::size_t kRawLineChars = 120;
  static constexpr std::chrono::seconds kQuietAfter{30};

  Ftm400State(std::optional<FtmConfig> config, bool demo) : config(std::move(config)), demo(demo) {}

  // Takes one line received at `now` (its line end may still be on it; `unix_ms` stamps an APRS
  // entry's time). A GGA or RMC sentence updates `gps`; an APRS monitor line is listed in `heard`;
  // anything else goes to `unrecognised`. The radio's two-line form (a header line, then the
  // INFO on the next non-empty line) is joined into the one-line form first; a header followed
  // by an NMEA sentence or another header is listed as unrecognised. Returns false for a line
  // that is empty after trimming (nothing changes), true for every other line.
  bool handle_line(std::string_view line, MonoInstant now, std::int64_t unix_ms = ftm400_unix_ms());

  // Forgets a header line still waiting for its INFO (the stream it came on has ended).
  void end_of_stream() { pending_header.reset(); }

  // Online and no line for more than 30 s (or none yet); never while connecting or offline, and
  // not when `now` is earlier than the last line.
  bool quiet_at(MonoInstant now) const;

  // The view at `now`. Changes nothing.
  Ftm400View snapshot(MonoInstant now) const;

  std::optional<GpsFix> gps;
  std::deque<AprsEntry> heard;               // newest first, at most kHeardMax
  std::deque<std::string> unrecognised;      // newest first, at most kUnrecognisedMax, sanitized
  std::optional<FtmConfig> config;
  LinkState link = LinkState::Connecting;
  std::optional<std::string> link_detail;
  std::optional<MonoInstant> last_line_at;
  std::uint64_t line_count = 0;
  std::uint64_t packet_count = 0;
  bool demo = false;
  std::optional<std::string> pending_header;  // a header line waiting for its INFO line

 private:
  void take_line(std::string_view line, std::int64_t unix_ms);
  void add_unrecognised(std::string_view line);
};

using Ftm400StateRef = SharedState<Ftm400State>;

// The characters of `text` that are not control characters (U+0000-001F, U+007F-009F), at most
// `limit` of them (the first). Invalid UTF-8 comes out as U+FFFD.
std::string sanitize_raw_line(std::string_view text, std::size_t limit);

}  // namespace harnwick
