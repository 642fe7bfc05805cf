// Fuzz target: any line through the OmniRig line parser and on into a radio view and its JSON.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hotspot-link/radio/omnirig_source.h"
#include "hotspot-link/radio/rig_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harnwick;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const OmniRigLine parsed = parse_omnirig_line(line);
  if (const auto* r = std::get_if<OmniRigReading>(&parsed)) {
    if (r->reading.keep_alive) __builtin_trap();
    if (r->reading.freq_hz && *r->reading.freq_hz == 0) __builtin_trap();
    RigState state("fuzz", "Fuzz", "OmniRig rig 1", false);
    state.apply_reading(r->reading, MonoInstant{});
    (void)radio_view_json(state.snapshot(MonoInstant{}));
  }
  return 0;
}
