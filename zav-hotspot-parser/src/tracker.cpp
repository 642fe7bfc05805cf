// The transmission tracker: calls on air keyed by mode and slot, pairing of ends with headers,
// and the DMR master-login state.
#include "zav-hotspot-parser/tracker.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace harnwick {
namespace {

// Splits active into the entries older than stale_after_ms at now_ms (returned) and the rest
// (left in active), both in their order.
std::vector<ActiveTx> partition_by_age(std::vector<ActiveTx>& active, std::int64_t now_ms,
                                       std::uint64_t stale_after_ms) {
  std::vector<ActiveTx> stale;
  std::vector<ActiveTx> kept;
  for (auto& tx : active) {
    const std::int64_t age = now_ms - tx.start.to_epoch_ms();
    if (age > 0 && std::uint64_t(age) > stale_after_ms) {
      stale.push_back(std::move(tx));
    } else {
      kept.push_back(std::move(tx));
    }
  }
  active = std::move(kept);
  return stale;
}

}  // namespace

bool same_key(const TxInfo& a, const TxInfo& b) { return a.mode == b.mode && a.slot == b.slot; }

std::optional<ActiveTx> Tracker::take_first_of_key(const TxInfo& info) {
  const auto it = std::find_if(active.begin(), active.end(), [&](const ActiveTx& tx) { return same_key(tx.info, info); });
  if (it == active.end()) return std::nullopt;
  ActiveTx opened = std::move(*it);
  active.erase(it);
  return opened;
}

CompletedTx Tracker::complete(TxInfo info, const TxStats& stats, const std::optional<ActiveTx>& opened,
                              const LogTime& end) const {
  CompletedTx done;
  done.info = std::move(info);
  done.stats = stats;
  done.header_seen = opened.has_value();
  if (opened) done.start = opened->start;
  done.end = end;
  // A duration that is not a number is never "less than", so such a call is no fragment.
  done.fragment = done.stats.duration_s < fragment_max_s && done.stats.loss_pct.has_value() &&
                  *done.stats.loss_pct >= fragment_min_loss_pct;
  return done;
}

void Tracker::drop_same_key(const TxInfo& info) {
  std::erase_if(active, [&](const ActiveTx& tx) { return same_key(tx.info, info); });
}

void Tracker::clear_live() { active.clear(); }

std::vector<ActiveTx> Tracker::expire(const LogTime& now) {
  return partition_by_age(active, now.to_epoch_ms(), stale_after_ms);
}

std::optional<CompletedTx> Tracker::apply(const ParsedLine& line) {
  const LogEvent::Header* header = std::get_if<LogEvent::Header>(&line.event.value);
  if (header) {
    drop_same_key(header->info);
    active.push_back(ActiveTx{header->info, line.time});
    if (!header->info.rf) net_down.reset();
    return std::nullopt;
  }

  if (const auto* end = std::get_if<LogEvent::End>(&line.event.value)) {
    std::optional<ActiveTx> opened = take_first_of_key(end->info);
    if (!end->info.rf) net_down.reset();

    TxInfo info = end->info;
    if (!info.via && opened && opened->info.via) info.via = opened->info.via;
    return complete(std::move(info), end->stats, opened, line.time);
  }

  if (const auto* watchdog = std::get_if<LogEvent::WatchdogExpired>(&line.event.value)) {
    // The line names no caller: it ends the call on air on its key, if there is one.
    TxInfo key;
    key.mode = watchdog->mode;
    key.slot = watchdog->slot;
    std::optional<ActiveTx> opened = take_first_of_key(key);
    if (!opened) return std::nullopt;
    if (!opened->info.rf) net_down.reset();
    TxInfo info = opened->info;
    return complete(std::move(info), watchdog->stats, opened, line.time);
  }

  if (const auto* mode = std::get_if<LogEvent::ModeSet>(&line.event.value)) {
    if (mode->mode.kind == Mode::Kind::Idle) active.clear();
    return std::nullopt;
  }

  if (std::holds_alternative<LogEvent::LoginFailed>(line.event.value)) {
    if (net_down) {
      if (net_down->attempts < std::numeric_limits<std::uint32_t>::max()) ++net_down->attempts;
    } else {
      net_down = NetDownState{1, line.time};
    }
    return std::nullopt;
  }

  if (std::holds_alternative<LogEvent::HostStarted>(line.event.value)) {
    active.clear();
    net_down.reset();
  }
  return std::nullopt;
}

}  // namespace harnwick
