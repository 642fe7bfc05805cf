// Full-looking view records of the radio, decode-listener, MeshCore and FTM-400 families, for the
// snapshot and event tests and the snapshot benchmark.
#pragma once

#include <string>

#include "hotspot-link/decodes/udp_view.h"
#include "hotspot-link/ftm400/ftm400_view.h"
#include "hotspot-link/meshcore/meshcore_view.h"
#include "hotspot-link/radio/radio_view.h"

namespace harnwick {

// An online radio read over UDP, every optional value set.
RadioView sample_radio_view(std::string id);
// An online listener with `decodes` decodes (newest first).
UdpView sample_udp_view(int decodes);
// An online MeshCore radio with `nodes` nodes and `messages` messages.
MeshcoreView sample_meshcore_view(int nodes, int messages);
// An online FTM-400 with a GPS fix and `heard` APRS entries.
Ftm400View sample_ftm400_view(int heard);

}  // namespace harnwick
