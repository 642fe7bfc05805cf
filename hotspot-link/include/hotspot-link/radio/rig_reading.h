// One reading of a transceiver (frequency, mode, VFOs, transmit state) as every radio source
// produces it, and the amateur band of a frequency.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hotspot-link/source.h"

namespace harnwick {

// A reading of the monotonic clock.
using MonoInstant = std::chrono::steady_clock::time_point;

// A yes/no value that a source may not know.
enum class Tristate { unknown, no, yes };

// A VFO letter.
enum class Vfo : char { A = 'A', B = 'B' };

struct RigReading {
  std::optional<std::uint64_t> freq_hz;    // the frequency the rig is on
  std::optional<std::uint64_t> freq_a_hz;  // VFO A (OmniRig only)
  std::optional<std::uint64_t> freq_b_hz;  // VFO B (OmniRig only)
  std::optional<std::string> mode;         // "USB", "FT8" ...
  std::optional<std::string> rig_status;   // OmniRig's status text
  std::optional<std::string> rig_type;     // OmniRig's rig type text
  std::optional<Vfo> rx_vfo;
  std::optional<Vfo> tx_vfo;
  bool keep_alive = false;  // carries no values; only says the source is alive
  Tristate transmitting = Tristate::unknown;
  Tristate split = Tristate::unknown;

  bool operator==(const RigReading&) const = default;

  // The empty reading with keep_alive set.
  static RigReading alive() {
    RigReading r;
    r.keep_alive = true;
    return r;
  }
};

// The amateur band ("20m", "70cm" ...) whose limits (both included) hold the frequency, or none.
std::optional<std::string_view> band_name(std::uint64_t freq_hz);

// A radio source: it hands readings to its worker.
using RigSource = Source<RigReading>;

}  // namespace harnwick
