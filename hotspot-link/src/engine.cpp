/*
 * Keeps the state of one hotspot as text lines arrive from its agent: protocol lines beginning
 * with '#' set metadata, talkgroup names, health and the replay phase, while log lines pass a
 * replay-deduplication check, then the log parser and the call tracker, and finished calls become
 * heard entries. Each handle_line returns whether the view should be republished. set_link_state
 * holds the live calls when the link goes, and a "#FILE" for the same log restores them. snapshot
 * builds a HotspotView; hotspot_views and hotspot_tick take each engine's mutex around their
 * reads, the tick also expiring calls against the estimated hotspot clock.
 */
#include "hotspot-link/engine.h"

#include <algorithm>
#include <mutex>

#include "common/text.h"
#include "common/utf8.h"
#include "hotspot-link/names.h"
#include "settings/records.h"

namespace harnwick {

namespace {

// True only for a non-empty all-digit string; marks a source that is a bare numeric ID, such as
// "2345678".
bool all_ascii_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return is_ascii_digit(c); });
}

// Removes every leading and trailing '"', so ""Wales"" becomes Wales and a field of only quotes
// becomes empty.
std::string_view strip_quotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

// Space plus the ASCII controls from tab through carriage return.
bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// trim, without its call when both ends are plain ASCII that is not white space (nearly every
// field of a talkgroup row).
std::string_view trim_row(std::string_view s) {
  if (!s.empty() && static_cast<unsigned char>(s.front()) < 0x80 && static_cast<unsigned char>(s.back()) < 0x80 &&
      !is_ascii_space(s.front()) && !is_ascii_space(s.back())) {
    return s;
  }
  // Any other case, an empty view or a non-ASCII end byte included, goes through trim.
  return trim(s);
}

// A field of a talkgroup row: trimmed, stripped of '"' at both ends and trimmed again.
std::string_view clean_field(std::string_view s) { return trim_row(strip_quotes(trim_row(s))); }

// Where the first of the bytes `a`, `b` or `c` stands in `s`, or npos. (find_first_of looks each
// byte of `s` up in the set with a call of its own; this runs once for every "#TG" row.)
std::size_t find_any(std::string_view s, char a, char b, char c) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == a || s[i] == b || s[i] == c) return i;
  }
  return std::string_view::npos;
}

// The next field of a talkgroup row (up to the next ';' or tab) from `rest` on; false at the end.
bool next_field(std::string_view& rest, bool& done, std::string_view& field) {
  if (done) return false;
  // Tab is given twice because find_any takes three bytes and only ';' and tab separate fields
  // here; ',' does not, unlike the id separator in talkgroup_row.
  const std::size_t cut = find_any(rest, ';', '\t', '\t');
  if (cut == std::string_view::npos) {
    field = rest;
    done = true;
  } else {
    field = rest.substr(0, cut);
    rest.remove_prefix(cut + 1);
  }
  return true;
}

// parse_talkgroup_line without copying: the name is a part of `text`.
std::optional<std::pair<std::uint32_t, std::string_view>> talkgroup_row(std::string_view text) {
  // The id is read from before the first ';', ',' or tab. A row with three fields and a
  // one-character second field uses the kind-and-name layout: kind "1" or "2" rejects the row, "0"
  // takes the third field as the name. Otherwise the first non-empty field after the id separator
  // is the name. "235;0;UK Wide" gives (235, "UK Wide"); "9;Local" gives (9, "Local");
  // "91;1;World" gives nothing.
  const std::string_view row = trim_row(text);
  if (row.empty() || row.front() == '#') return std::nullopt;

  const std::size_t sep = find_any(row, ';', ',', '\t');
  // With no separator, substr(0, npos) takes the whole row as the id; such a row is rejected
  // further on for having no name.
  const auto id = parse_u32(trim_row(row.substr(0, sep)));
  if (!id) return std::nullopt;

  std::string_view rest = row;
  bool done = false;
  std::string_view first, second, third;
  if (next_field(rest, done, first) && next_field(rest, done, second) && next_field(rest, done, third)) {
    const std::string_view kind = clean_field(second);
    if (kind.size() == 1) {
      if (kind == "1" || kind == "2") return std::nullopt;
      if (kind == "0") {
        const std::string_view name = clean_field(third);
        if (name.empty()) return std::nullopt;
        return std::pair{*id, name};
      }
    }
  }

  if (sep == std::string_view::npos) return std::nullopt;
  rest = row.substr(sep + 1);
  done = false;
  std::string_view piece;
  // The fallback starts after the id separator, which can be a ',' that next_field does not split
  // on: "12,Name" gives (12, "Name").
  while (next_field(rest, done, piece)) {
    const std::string_view name = clean_field(piece);
    if (!name.empty()) return std::pair{*id, name};
  }
  return std::nullopt;
}

// Splits a protocol line into its keyword (after '#', up to the first white space) and its
// trimmed payload.
std::pair<std::string_view, std::string_view> split_protocol_line(std::string_view line) {
  // Drops the '#' and scans by code point, so a multi-byte white-space character also ends the
  // keyword; "#CFG RXFrequency=1" gives ("CFG", "RXFrequency=1") and "#LIVE" gives ("LIVE",
  // empty).
  std::string_view rest = line.substr(1);
  std::size_t pos = 0;
  while (pos < rest.size()) {
    const std::size_t at = pos;
    const char32_t c = next_code_point(rest, pos);
    if (is_white_space(c)) return {rest.substr(0, at), trim(rest.substr(at))};
  }
  return {rest, std::string_view()};
}

}  // namespace

HotspotEngine::HotspotEngine(const HotspotConfig& config, bool demo_flag)
    : HotspotEngine(config.id, config.name, config.host, demo_flag) {}

HotspotEngine::HotspotEngine(std::string id_, std::string name_, std::string host_, bool demo_flag)
    : id(std::move(id_)), name(std::move(name_)), host(std::move(host_)), demo(demo_flag) {}

// Any state other than Online also ends the replay phases, so the next connection starts over from
// its "#FILE".
void HotspotEngine::set_link_state(LinkState new_link, std::optional<std::string> detail, bool auth) {
  link = new_link;
  link_detail = std::move(detail);
  auth_failed = auth;
  if (new_link != LinkState::Online) {
    // Kept aside: a reconnection to the same log puts them back before its replay goes on.
    if (!tracker.active.empty()) held_calls = std::move(tracker.active);
    tracker.clear_live();
    replaying = false;
    catching_up = false;
    resuming = false;
  }
}

bool HotspotEngine::handle_line(std::string_view line, MonoInstant now) {
  // Everything a line leaves in the view must be valid UTF-8 for the page.
  if (!is_valid_utf8(line)) return apply_line(utf8_lossy(line), LineTime{now, nullptr});
  return apply_line(line, LineTime{now, nullptr});
}

// Passes a clock function in place of an instant, and skips the UTF-8 check of the other overload.
bool HotspotEngine::handle_line(std::string_view line, MonoInstant (*now)()) {
  return apply_line(line, LineTime{MonoInstant{}, now});
}

bool HotspotEngine::apply_line(std::string_view line, const LineTime& now) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  bool came_online = false;
  // Any line, an empty one included, shows the link works: it goes Online with detail and auth
  // failure cleared, and the true return makes the caller publish that.
  if (link != LinkState::Online) {
    link = LinkState::Online;
    link_detail.reset();
    auth_failed = false;
    came_online = true;
  }
  if (line.empty()) return came_online;
  if (line.front() == '#') return handle_protocol_line(line, came_online, now);
  // White-space-only lines count for came_online but are never parsed as log lines.
  if (is_blank(line)) return came_online;
  return handle_log_line(line, came_online, now);
}

bool HotspotEngine::handle_protocol_line(std::string_view line, bool came_online, const LineTime& now) {
  const auto [keyword, payload] = split_protocol_line(line);
  if (keyword.empty()) return came_online;

  // Changes from "#CFG", "#DMRHOST" and "#YSFLINK" only set meta_changed; they are reported at the
  // next "#HB" or "#FILE", which also clears the flag, so a burst of config lines publishes once.
  auto report_meta = [&] {
    if (came_online) return true;
    const bool changed = meta_changed;
    meta_changed = false;
    return changed;
  };

  if (keyword == "TG") {
    // Talkgroup names never ask for a publish on their own; they appear in the next snapshot.
    if (auto row = talkgroup_row(payload)) talkgroups.set(row->first, row->second);
    return came_online;
  }
  if (keyword == "HB") return report_meta();
  if (keyword == "CFG") {
    const std::size_t eq = payload.find('=');
    if (eq != std::string_view::npos) {
      const std::string_view key = payload.substr(0, eq);
      const std::string_view value = trim(payload.substr(eq + 1));
      // A missing, unparsable or zero frequency clears the stored one rather than keeping the old,
      // while an empty address leaves the old one; a row without '=' still sets meta_changed.
      auto frequency = [&]() -> std::optional<std::uint64_t> {
        const auto hz = parse_u64(value);
        if (!hz || *hz == 0) return std::nullopt;
        return hz;
      };
      if (key == "dmr_address") {
        if (!value.empty()) dmr_address = std::string(value);
      } else if (key == "ysf_startup") {
        if (!value.empty()) ysf_startup = std::string(value);
      } else if (key == "RXFrequency") {
        rx_hz = frequency();
      } else if (key == "TXFrequency") {
        tx_hz = frequency();
      }
    }
    meta_changed = true;
    return came_online;
  }
  if (keyword == "FILE") {
    // From here log lines ask for a publish only when the link just came online, until "#LIVE"
    // ends the replay.
    replaying = true;
    start_file(payload);
    return report_meta();
  }
  if (keyword == "DATE") {
    if (auto t = LogTime::parse(payload)) {
      // Ties a hotspot wall time to the local monotonic instant, from which pi_time_ms
      // extrapolates; a parsed date always asks for a publish.
      pi_time_ref = PiTimeRef{*t, now.get()};
      return true;
    }
    return came_online;
  }
  if (keyword == "LIVE") {
    replaying = false;
    catching_up = false;
    // A replayed header whose end is not in the replay is not on air, unless the replay resumed
    // the log followed before the link was lost: its calls on air are still on air.
    if (!resuming) tracker.clear_live();
    resuming = false;
    return true;
  }
  if (keyword == "HEALTH") {
    // The whole record is replaced, so a key missing from this row leaves its field empty.
    health = parse_health(payload);
    return true;
  }
  if (keyword == "DMRHOST") {
    // The row goes on with the master's port, password and more: keep only the host's name.
    const std::vector<std::string_view> words = split_white(payload);
    dmr_host_line = words.empty() ? std::string() : std::string(words.front());
    meta_changed = true;
    return came_online;
  }
  if (keyword == "YSFLINK") {
    ysf_room = ysf_room_from_line(payload);
    meta_changed = true;
    return came_online;
  }
  return came_online;
}

void HotspotEngine::start_file(std::string_view path) {
  if (log_file && *log_file == path) {
    // The same log again (a reconnection): its replay starts before or at what was seen.
    catching_up = seen_until_ms.has_value();
    resuming = true;
    for (ActiveTx& tx : held_calls) tracker.active.push_back(std::move(tx));
    held_calls.clear();
    return;
  }
  // A different log: the dedup mark and the held calls belong to the old one and are dropped.
  log_file = std::string(path);
  seen_until_ms.reset();
  seen_at_mark.clear();
  catching_up = false;
  resuming = false;
  held_calls.clear();
}

// Notes a log line as applied and says whether a replay had already applied it. Lines are
// ordered by their log time; a line without one counts as seen while a replay catches up.
bool HotspotEngine::already_seen(std::string_view line) {
  std::optional<LogTime> time;
  // seen_until_ms is the latest log time applied and seen_at_mark the hashes of lines at exactly
  // that time. During catch-up, lines before the mark are skipped, lines at the mark only when
  // their hash is stored, and the first other line ends catch-up.
  if (line.size() >= 26 && line[1] == ':' && line[2] == ' ') time = LogTime::parse(line.substr(3, LogTime::kTextLength));
  if (!time) return catching_up;
  const std::int64_t ms = time->to_epoch_ms();
  const std::size_t hash = std::hash<std::string_view>{}(line);
  if (catching_up) {
    const bool seen = ms < *seen_until_ms ||
                      (ms == *seen_until_ms &&
                       std::find(seen_at_mark.begin(), seen_at_mark.end(), hash) != seen_at_mark.end());
    if (seen) return true;
    catching_up = false;
  }
  // A later time moves the mark and restarts the list with this line; an earlier, out-of-order
  // time leaves the mark as it is.
  if (!seen_until_ms || ms > *seen_until_ms) {
    seen_until_ms = ms;
    seen_at_mark.assign(1, hash);
  } else if (ms == *seen_until_ms && seen_at_mark.size() < kSeenAtMarkMax) {
    seen_at_mark.push_back(hash);
  }
  return false;
}

bool HotspotEngine::handle_log_line(std::string_view line, bool came_online, const LineTime& now) {
  // Replayed lines applied before a reconnection are dropped before parsing, so they neither
  // repeat heard calls nor count as unrecognised.
  if (already_seen(line)) return came_online;
  LineOutcome outcome = parse_log_line(line);
  switch (outcome.kind) {
    case LineOutcome::Kind::Ignored:
      return came_online;
    case LineOutcome::Kind::Unrecognised:
      ++unrecognised_count;
      // Keeps the last kUnrecognisedMax unrecognised lines in arrival order, while the count keeps
      // growing.
      if (unrecognised.size() >= kUnrecognisedMax) unrecognised.pop_front();
      unrecognised.emplace_back(line);
      return came_online || !replaying;
    case LineOutcome::Kind::Event:
      break;
  }
  if (!outcome.line) return came_online;  // an event outcome always carries its line
  const ParsedLine& parsed = *outcome.line;
  // Every event resets the clock reference, so pi_time_ms follows the log's own time stamps.
  pi_time_ref = PiTimeRef{parsed.time, now.get()};
  if (const auto* set = std::get_if<LogEvent::ModeSet>(&parsed.event.value)) mode = set->mode.text();
  // tracker.apply yields a completed call only when the line ends one; only then is a heard entry
  // added.
  if (auto done = tracker.apply(parsed)) add_heard(*done);
  return came_online || !replaying;
}

void HotspotEngine::add_heard(const CompletedTx& done) {
  const TxInfo& info = done.info;
  HeardCall call;
  call.seq = ++heard_seq;
  call.time = done.end.time_of_day();
  call.callsign = clean_callsign(info.source);
  call.raw_callsign = info.source;
  call.target = info.target.text();
  call.mode = std::string(tx_mode_text(info.mode));
  call.origin = info.rf ? "rf" : "network";
  call.slot = info.slot;
  call.via = info.via;
  call.duration_s = done.stats.duration_s;
  call.loss_pct = done.stats.loss_pct;
  call.ber_pct = done.stats.ber_pct;
  call.rssi_dbm = done.stats.rssi_dbm;
  call.fragment = done.fragment;
  call.lost = done.stats.lost;
  call.unresolved_id = all_ascii_digits(info.source);
  call.target_name = target_name(call.target, info.mode);
  // Newest first; the oldest entries drop off past kHeardMax.
  heard.push_front(std::move(call));
  while (heard.size() > kHeardMax) heard.pop_back();
}

// YSF calls take the linked room, or the startup reflector when no room is known; DMR targets need
// the "TG " form, e.g. "TG 235" is looked up as 235 among the talkgroup names.
std::optional<std::string> HotspotEngine::target_name(std::string_view target_text, TxMode tx_mode) const {
  if (tx_mode == TxMode::Ysf) {
    if (ysf_room) return ysf_room;
    return ysf_startup;
  }
  if (!target_text.starts_with("TG ")) return std::nullopt;
  const auto tg = parse_u32(trim(target_text.substr(3)));
  if (!tg) return std::nullopt;
  const auto found = talkgroups.find(*tg);
  if (!found) return std::nullopt;
  return std::string(*found);
}

std::optional<std::int64_t> HotspotEngine::pi_time_ms(MonoInstant now) const {
  if (!pi_time_ref) return std::nullopt;
  std::int64_t ms = pi_time_ref->reading.to_epoch_ms();
  // Only moves forward: an instant not after the reference gives the reference reading itself.
  if (now > pi_time_ref->at) {
    ms += std::chrono::duration_cast<std::chrono::milliseconds>(now - pi_time_ref->at).count();
  }
  return ms;
}

HotspotView HotspotEngine::snapshot(MonoInstant now) const {
  HotspotView v;
  const std::optional<std::int64_t> pi_ms = pi_time_ms(now);

  v.id = id;
  v.name = name;
  v.host = host;
  v.link = link;
  v.link_detail = link_detail;
  v.auth_failed = auth_failed;
  v.mode = mode;
  if (pi_ms) v.pi_time = LogTime::from_epoch_ms(*pi_ms).time_of_day();

  v.live.reserve(tracker.active.size());
  for (const ActiveTx& tx : tracker.active) {
    LiveCall c;
    c.callsign = clean_callsign(tx.info.source);
    c.raw_callsign = tx.info.source;
    c.target = tx.info.target.text();
    c.mode = std::string(tx_mode_text(tx.info.mode));
    c.origin = tx.info.rf ? "rf" : "network";
    c.slot = tx.info.slot;
    c.via = tx.info.via;
    c.since = tx.start.time_of_day();
    if (pi_ms) {
      // Estimated hotspot time minus the call's start, floored at 0, so a start ahead of the
      // estimate shows 0; without a clock reference it stays unset.
      const std::int64_t elapsed = *pi_ms - tx.start.to_epoch_ms();
      c.elapsed_ms = elapsed > 0 ? static_cast<std::uint64_t>(elapsed) : 0;
    }
    c.unresolved_id = all_ascii_digits(tx.info.source);
    c.target_name = target_name(c.target, tx.info.mode);
    v.live.push_back(std::move(c));
  }

  // Online is split by priority: any live call gives OnAir even while the network is down, then a
  // network-down record gives NetworkDown, otherwise Idle.
  switch (link) {
    case LinkState::Connecting: v.state = HotspotState::Connecting; break;
    case LinkState::Offline: v.state = HotspotState::Offline; break;
    case LinkState::Online:
      if (!v.live.empty()) {
        v.state = HotspotState::OnAir;
      } else if (tracker.net_down) {
        v.state = HotspotState::NetworkDown;
      } else {
        v.state = HotspotState::Idle;
      }
      break;
  }

  if (tracker.net_down) v.net_down = NetDown{tracker.net_down->since.time_of_day(), tracker.net_down->attempts};
  v.heard.assign(heard.begin(), heard.end());
  v.unrecognised = unrecognised_count;
  v.last_unrecognised.assign(unrecognised.begin(), unrecognised.end());
  if (dmr_address) {
    NetworkName net = network_name(*dmr_address, dmr_host_line);
    v.network = std::move(net.name);
    v.network_detail = std::move(net.detail);
  }
  // The linked room wins over the startup reflector, as in target_name.
  v.room = ysf_room ? ysf_room : ysf_startup;
  v.dmr_address = dmr_address;
  v.health = health;
  v.rx_hz = rx_hz;
  v.tx_hz = tx_hz;
  v.demo = demo;
  return v;
}

std::optional<std::pair<std::uint32_t, std::string>> parse_talkgroup_line(std::string_view text) {
  const auto row = talkgroup_row(text);
  if (!row) return std::nullopt;
  return std::pair{row->first, std::string(row->second)};
}

// Reads key=value words; words without '=' and unknown keys are skipped, and a later repeat of a
// key overwrites the earlier one.
PiHealth parse_health(std::string_view payload) {
  PiHealth h;
  for (std::string_view word : split_white(payload)) {
    const std::size_t eq = word.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = word.substr(0, eq);
    const std::string_view value = word.substr(eq + 1);
    auto percent = [&]() -> std::optional<std::uint8_t> {
      const auto p = parse_u8(value);
      // A percentage above 100 is dropped.
      if (!p || *p > 100) return std::nullopt;
      return p;
    };
    if (key == "temp") {
      std::optional<float> t = parse_f32(value);
      // A reading above 200 is taken as millidegrees: temp=52300 gives 52.3 °C. Anything then
      // outside -40 to below 150, NaN included, is dropped, so temp=200 gives no temperature.
      if (t && *t > 200.0f) *t /= 1000.0f;
      if (t && !(*t >= -40.0f && *t < 150.0f)) t.reset();
      h.cpu_temp_c = t;
    } else if (key == "load") {
      h.load1 = parse_f32(value);
    } else if (key == "up") {
      h.uptime_s = parse_u64(value);
    } else if (key == "mem") {
      h.mem_pct = percent();
    } else if (key == "disk") {
      h.disk_pct = percent();
    }
  }
  return h;
}

// Null entries are skipped; each snapshot is taken under that engine's mutex, all with the same
// instant.
std::vector<HotspotView> hotspot_views(const std::vector<HotspotEngineRef>& engines, MonoInstant now) {
  std::vector<HotspotView> views;
  views.reserve(engines.size());
  for (const HotspotEngineRef& e : engines) {
    if (!e) continue;
    std::lock_guard lock(e->mutex);
    views.push_back(e->value.snapshot(now));
  }
  return views;
}

// For each engine with a clock reference, passes the estimated hotspot time to tracker.expire and
// snapshots the engine under its lock only when that dropped calls. publish runs after the lock is
// released, so the callback never holds an engine's mutex. Returns how many views went out.
std::size_t hotspot_tick(const std::vector<HotspotEngineRef>& engines, const HotspotUpdateCallback& publish,
                         const std::function<MonoInstant()>& now) {
  std::size_t published = 0;
  for (const HotspotEngineRef& e : engines) {
    if (!e) continue;
    std::optional<HotspotView> view;
    {
      std::lock_guard lock(e->mutex);
      // Read under the lock, so the expiry and the snapshot use the same instant.
      const MonoInstant at = now();
      if (const auto pi_ms = e->value.pi_time_ms(at)) {
        // The dropped calls make no heard call.
        if (!e->value.tracker.expire(LogTime::from_epoch_ms(*pi_ms)).empty()) view = e->value.snapshot(at);
      }
    }
    if (view) {
      publish(std::move(*view));
      ++published;
    }
  }
  return published;
}

void hotspot_ticker(std::vector<HotspotEngineRef> engines, const StopFlag& stop, std::chrono::nanoseconds period,
                    HotspotUpdateCallback publish, const WorkerClock& clock) {
  while (clock.wait(stop, period)) hotspot_tick(engines, publish, clock.now);
}

}  // namespace harnwick
