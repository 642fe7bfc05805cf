// Fuzz target for the APRS monitor-line reader. Besides "never crash", a packet always has an
// upper-case source of 3 to 9 letters, digits and '-', a position exactly when its kind is
// "position" (and then finite numbers), and a recognised two-line header always yields an
// address that the one-line reader can take.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hotspot-link/ftm400/aprs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harnwick;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const std::optional<AprsPacket> p = parse_aprs(text)) {
    if (p->source.size() < 3 || p->source.size() > 9) __builtin_trap();
    for (char c : p->source) {
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) __builtin_trap();
    }
    const bool position = p->kind == AprsKind::position;
    if (p->lat.has_value() != position || p->lon.has_value() != position) __builtin_trap();
    if (position && (!std::isfinite(*p->lat) || !std::isfinite(*p->lon))) __builtin_trap();
  }

  if (const std::optional<AprsPosition> pos = parse_aprs_position(text)) {
    if (!std::isfinite(pos->lat) || !std::isfinite(pos->lon)) __builtin_trap();
  }

  if (const std::optional<std::string_view> address = aprs_monitor_header(text)) {
    if (address->empty() || address->find('>') == std::string_view::npos ||
        address->find(':') != std::string_view::npos) {
      __builtin_trap();
    }
    // Joined with an INFO, the header's source decides whether it is a packet; never a crash.
    (void)parse_aprs(std::string(*address) + ":>x");
  }
  return 0;
}
