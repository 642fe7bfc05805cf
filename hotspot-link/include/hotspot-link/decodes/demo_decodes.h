// The demo decode feed: in demo mode it takes the place of the UDP listener and fills the same
// state with a decoder on 20 m FT8 and a new decode every 3 s.
#pragma once

#include <cstdint>

#include "hotspot-link/decodes/udp_state.h"
#include "hotspot-link/decodes/udp_view.h"
#include "hotspot-link/radio/wsjtx_message.h"
#include "hotspot-link/runner.h"

namespace harnwick {

// The demo decode number `n` (message and SNR taken in turn, time 12:30:00 + 15 s per decode,
// dt 0.2 s, df 800 + 137 n mod 1800 Hz, mode "~").
WsjtxDecode demo_decode(std::uint64_t n);

// The demo feed thread's body: online with a status of "Demo decoder" on 14074000 Hz FT8 (not
// published), then a published decode every 3 s (divided by `speed`) until `stop` is set. Each
// change is made and published under the state's lock.
void run_demo_decodes(const UdpStateRef& state, const UdpUpdateCallback& publish, const StopFlag& stop,
                      double speed = 1.0, const WorkerClock& clock = WorkerClock::real());

}  // namespace harnwick
