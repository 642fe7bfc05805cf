// Feeds arbitrary text, line by line, through the log-line parser and a tracker, and checks what
// must hold for every input.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zav-hotspot-parser/log_line.h"
#include "zav-hotspot-parser/tracker.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harnwick;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Tracker tracker;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    const std::string_view line = text.substr(start, nl - start);
    start = nl + 1;

    const LineOutcome out = parse_log_line(line);
    check(out.line.has_value() == out.is_event());
    if (!out.line) continue;

    // An event's time is the line's own timestamp, written back byte for byte.
    check(out.line->time.to_string() == line.substr(3, 23));
    check(LogTime::from_epoch_ms(out.line->time.to_epoch_ms()).to_epoch_ms() ==
          out.line->time.to_epoch_ms());
    if (const auto* h = std::get_if<LogEvent::Header>(&out.line->event.value)) {
      check(!h->info.source.empty());
      check(h->info.slot.has_value() == (h->info.mode == TxMode::Dmr));
      check(!h->info.via || h->info.mode == TxMode::Ysf);
      check(parse_target(h->info.target.text()) == h->info.target ||
            h->info.target.kind == TargetKind::Private);
    }
    const std::size_t on_air = tracker.active.size();
    const auto done = tracker.apply(*out.line);
    const auto* watchdog = std::get_if<LogEvent::WatchdogExpired>(&out.line->event.value);
    if (watchdog) {
      // Ends the call on air on its key, if any, as lost; never starts one.
      check(watchdog->stats.lost);
      check(done.has_value() == (tracker.active.size() + 1 == on_air));
      check(!done || (done->header_seen && done->info.mode == watchdog->mode && done->info.slot == watchdog->slot));
    } else {
      check(done.has_value() == std::holds_alternative<LogEvent::End>(out.line->event.value));
    }
    for (std::size_t i = 0; i < tracker.active.size(); ++i) {
      for (std::size_t j = i + 1; j < tracker.active.size(); ++j) {
        check(!same_key(tracker.active[i].info, tracker.active[j].info));
      }
    }
    check(tracker.active.size() <= 257);
  }
  return 0;
}
