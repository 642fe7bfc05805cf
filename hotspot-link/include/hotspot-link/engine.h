// The state of one monitored hotspot, fed line by line from the Pi-side agent (or the demo
// source), and the views built from it: one engine's snapshot, all hotspots' views for the state
// snapshot, and the once-a-second ticker that drops calls the log never ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hotspot-link/hotspot_view.h"
#include "hotspot-link/runner.h"
#include "hotspot-link/shared_state.h"
#include "hotspot-link/source.h"
#include "hotspot-link/talkgroup_names.h"
#include "settings/link_state.h"
#include "zav-hotspot-parser/log_line.h"
#include "zav-hotspot-parser/log_time.h"
#include "zav-hotspot-parser/tracker.h"

namespace harnwick {

struct HotspotConfig;

// A reading of the monotonic clock.
using MonoInstant = std::chrono::steady_clock::time_point;

// The Pi's clock as last read (from "#DATE" or a log event) and when that reading arrived.
struct PiTimeRef {
  LogTime reading;
  MonoInstant at;
};

class HotspotEngine {
 public:
  static constexpr std::size_t kHeardMax = 50;
  static constexpr std::size_t kUnrecognisedMax = 5;
  // Bounds of the talkgroup names: ids kept, and characters kept of each name.
  static constexpr std::size_t kTalkgroupsMax = 40000;
  static constexpr std::size_t kTalkgroupNameMax = 64;
  // Hashes kept of the lines that share the newest log time seen.
  static constexpr std::size_t kSeenAtMarkMax = 64;

  // A new engine for one hotspot: link connecting, everything else empty.
  HotspotEngine(const HotspotConfig& config, bool demo);
  HotspotEngine(std::string id, std::string name, std::string host, bool demo);

  // Stores the link state, detail and authentication flag. Leaving the online state drops the
  // calls on air and ends a replay.
  void set_link_state(LinkState link, std::optional<std::string> detail, bool auth_failed);

  // Applies one line of the agent's stream (its line end may still be on it) received at `now`.
  // Returns true when the hotspot's view should be published now.
  bool handle_line(std::string_view line, MonoInstant now);
  // As above for a line a LineSource handed over, which is valid UTF-8 already (not checked
  // again), reading the clock `now` only for a line that needs the time (a talkgroup row or a
  // configuration line does not): a burst of rows costs no clock read per row.
  bool handle_line(std::string_view line, MonoInstant (*now)());

  // The name shown beside a call's target: the YSF room for YSF calls, the talkgroup's name for
  // DMR talkgroup calls, else nothing.
  std::optional<std::string> target_name(std::string_view target_text, TxMode mode) const;

  // The Pi's estimated clock at `now` in epoch milliseconds of its wall clock, or nothing
  // before any reading.
  std::optional<std::int64_t> pi_time_ms(MonoInstant now) const;

  // The view of this hotspot at `now`. Changes nothing.
  HotspotView snapshot(MonoInstant now) const;

  // The configuration, kept for the view.
  std::string id;
  std::string name;
  std::string host;
  bool demo = false;

  LinkState link = LinkState::Connecting;
  std::optional<std::string> link_detail;
  bool auth_failed = false;

  Tracker tracker;
  std::deque<HeardCall> heard;  // newest first, at most kHeardMax
  std::uint64_t heard_seq = 0;
  std::deque<std::string> unrecognised;  // oldest first, at most kUnrecognisedMax
  std::uint32_t unrecognised_count = 0;

  std::optional<std::string> mode;
  std::optional<std::string> dmr_address;
  // Only the first word of the "#DMRHOST" row (the host's name in the list): the rest of the
  // row can hold the master's password, which is never kept.
  std::optional<std::string> dmr_host_line;
  std::optional<std::string> ysf_startup;
  std::optional<std::string> ysf_room;
  std::optional<std::uint64_t> rx_hz;
  std::optional<std::uint64_t> tx_hz;
  std::optional<PiHealth> health;
  std::optional<PiTimeRef> pi_time_ref;
  // At most kTalkgroupsMax ids, each name cut to kTalkgroupNameMax characters.
  TalkgroupNames talkgroups{kTalkgroupsMax, kTalkgroupNameMax};
  bool replaying = false;
  bool meta_changed = false;

  // What the engine already took from the log it follows, so that the replay of a reconnection
  // to the same log counts nothing twice.
  std::optional<std::string> log_file;  // the path of the last "#FILE"
  // The newest log time applied from that file (epoch ms of the log's clock) and the hashes of
  // the lines applied with exactly that time.
  std::optional<std::int64_t> seen_until_ms;
  std::vector<std::size_t> seen_at_mark;
  // Between "#FILE" naming the followed log again and the first line the engine has not seen:
  // replayed lines are skipped.
  bool catching_up = false;
  // The replay resumes the followed log: the calls on air at "#LIVE" stay on air.
  bool resuming = false;
  // The calls on air when the link was lost, put back when the same log is replayed.
  std::vector<ActiveTx> held_calls;

 private:
  // The time a line was received at: given, or read from a clock when first asked for.
  struct LineTime {
    MonoInstant at{};
    MonoInstant (*clock)() = nullptr;
    MonoInstant get() const { return clock ? clock() : at; }
  };
  bool apply_line(std::string_view line, const LineTime& now);  // `line` is valid UTF-8
  bool handle_protocol_line(std::string_view line, bool came_online, const LineTime& now);
  bool handle_log_line(std::string_view line, bool came_online, const LineTime& now);
  void start_file(std::string_view path);
  bool already_seen(std::string_view line);
  void add_heard(const CompletedTx& done);
};

// One row of the BrandMeister talkgroup list: its id and name, or nothing for a comment, a row
// without a usable id or name, or a row marked "1" or "2" in its second field.
std::optional<std::pair<std::uint32_t, std::string>> parse_talkgroup_line(std::string_view text);

// The figures of a "#HEALTH" payload ("temp=45000 load=0.15 up=123 mem=37 disk=12").
PiHealth parse_health(std::string_view payload);

// Every engine sits behind its own mutex.
using HotspotEngineRef = SharedState<HotspotEngine>;

// One view per engine, in the list's order (the order of the enabled hotspots), each taken under
// its engine's lock at `now`. The hotspot family's Runner calls it on its list of states.
std::vector<HotspotView> hotspot_views(const std::vector<HotspotEngineRef>& engines, MonoInstant now);

// One pass of the ticker: for each engine with a Pi time, under its lock, drops the calls on air
// that grew stale by the Pi's clock (instant from `now`, read once per engine); every engine that
// lost a call is published once, after its lock is released. Returns the number published.
std::size_t hotspot_tick(const std::vector<HotspotEngineRef>& engines, const HotspotUpdateCallback& publish,
                         const std::function<MonoInstant()>& now);

// The body of the hotspot family's ticker thread: every `period` (the first one period after the
// start, waited with `clock.wait`, normally sleep_unless_stopped) a hotspot_tick with
// `clock.now`, until the wait reports `stop`.
void hotspot_ticker(std::vector<HotspotEngineRef> engines, const StopFlag& stop, std::chrono::nanoseconds period,
                    HotspotUpdateCallback publish, const WorkerClock& clock = WorkerClock::real());

}  // namespace harnwick
