// Feeds arbitrary text, line by line, through HotspotEngine::handle_line, with link changes and
// views mixed in, and checks what must hold for every input: the rings and tables stay within
// their bounds and every view is valid UTF-8 and valid JSON.
//
// Control lines (a first byte below 0x08) stand for what the worker and the ticker do:
//   0x01 the link is lost (offline, the rest of the line as its detail)
//   0x02 a new connection starts (connecting)
//   0x03 a view is taken
//   0x04 the ticker runs (calls grown stale by the Pi's clock are dropped)
//   0x05 the clock moves on by a minute
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/json_value.h"
#include "common/utf8.h"
#include "hotspot-link/engine.h"
#include "hotspot-link/hotspot_view.h"

namespace {

using namespace harnwick;

void check(bool ok) {
  if (!ok) std::abort();
}

void check_bounds(const HotspotEngine& e) {
  check(e.heard.size() <= HotspotEngine::kHeardMax);
  check(e.unrecognised.size() <= HotspotEngine::kUnrecognisedMax);
  check(e.unrecognised.size() <= e.unrecognised_count);
  check(e.talkgroups.size() <= HotspotEngine::kTalkgroupsMax);
  check(e.seen_at_mark.size() <= HotspotEngine::kSeenAtMarkMax);
  for (std::size_t i = 1; i < e.heard.size(); ++i) check(e.heard[i - 1].seq > e.heard[i].seq);
  if (!e.heard.empty()) check(e.heard.front().seq == e.heard_seq);
}

void check_view(const HotspotEngine& e, MonoInstant now) {
  const std::string json = hotspot_view_json(e.snapshot(now));
  check(is_valid_utf8(json));
  check(JsonValue::parse(json).ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  HotspotEngine engine("fuzz", "Fuzz", "pi.local", false);
  MonoInstant now = MonoInstant{} + std::chrono::hours(1);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    const std::string_view line = text.substr(start, nl - start);
    start = nl + 1;
    now += std::chrono::milliseconds(10);

    const unsigned char first = line.empty() ? 0xFF : static_cast<unsigned char>(line.front());
    switch (first) {
      case 0x01:
        engine.set_link_state(LinkState::Offline, utf8_lossy(line.substr(1)), line.size() % 2 == 0);
        check(engine.tracker.active.empty() && !engine.replaying);
        break;
      case 0x02:
        engine.set_link_state(LinkState::Connecting, std::nullopt, false);
        break;
      case 0x03:
        check_view(engine, now);
        break;
      case 0x04:
        if (const auto pi_ms = engine.pi_time_ms(now)) engine.tracker.expire(LogTime::from_epoch_ms(*pi_ms));
        break;
      case 0x05:
        now += std::chrono::minutes(1);
        break;
      default: {
        const LinkState before = engine.link;
        const bool publish = engine.handle_line(line, now);
        check(engine.link == LinkState::Online);
        if (before != LinkState::Online) check(publish);  // the first line of a connection publishes
        break;
      }
    }
    check_bounds(engine);
  }
  check_view(engine, now);
  return 0;
}
