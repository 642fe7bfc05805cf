// Transmission tracker: pairs voice headers and ends into calls, keeps the calls on air and the
// DMR master-login state. Measured only in the log's own timestamps; a plain value without locks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zav-hotspot-parser/log_line.h"
#include "zav-hotspot-parser/log_time.h"

namespace harnwick {

// A transmission on air now.
struct ActiveTx {
  TxInfo info;
  LogTime start;  // time of its header line

  friend bool operator==(const ActiveTx&, const ActiveTx&) = default;
};

// Logins to the DMR master are failing.
struct NetDownState {
  std::uint32_t attempts = 0;  // failed logins counted so far
  LogTime since;               // time of the first failed login of this run

  friend bool operator==(const NetDownState&, const NetDownState&) = default;
};

// The result of one end line.
struct CompletedTx {
  TxInfo info;  // the end line's, with the header's via when the end has none
  TxStats stats;
  bool header_seen = false;  // a header was paired with it
  LogTime start;             // the paired header's time; meaningful only when header_seen
  LogTime end;               // the end line's time
  bool fragment = false;     // short call with high loss
};

// Two transmissions share a key when their modes are equal and their slots are equal (both
// absent, or both present and equal). Origin, caller and target are not part of the key.
bool same_key(const TxInfo& a, const TxInfo& b);

struct Tracker {
  std::vector<ActiveTx> active;  // in the order their headers arrived; one per key at most
  std::uint64_t stale_after_ms = 180000;
  float fragment_max_s = 1.0f;
  std::uint32_t fragment_min_loss_pct = 50;
  std::optional<NetDownState> net_down;

  // Applies one parsed line; returns the completed call for an End event, and for a
  // WatchdogExpired event that found a call on air on its key (that call, lost); nothing
  // otherwise.
  std::optional<CompletedTx> apply(const ParsedLine& line);

  // Removes every active transmission; nothing else changes.
  void clear_live();

  // Removes and returns, in order, the active transmissions older than stale_after_ms at now
  // (strictly older; an entry that starts after now stays).
  std::vector<ActiveTx> expire(const LogTime& now);

  // Removes every active entry with the key of info, keeping the order of the rest.
  void drop_same_key(const TxInfo& info);

 private:
  // Removes and returns the first (earliest) active entry with the key of info.
  std::optional<ActiveTx> take_first_of_key(const TxInfo& info);
  // The completed call of an end: its identity and statistics, the paired header (if any), the
  // end line's time and the fragment rule.
  CompletedTx complete(TxInfo info, const TxStats& stats, const std::optional<ActiveTx>& opened,
                       const LogTime& end) const;
};

}  // namespace harnwick
