// The fake Pi as the program meets it: a hotspot entry that points at it, SSH sources that reach
// it through its client wrapper, and the stamp its log lines start with.
#pragma once

#include <string>

#include "fake_pi.h"
#include "hotspot-link/hotspot_workers.h"
#include "settings/records.h"

namespace harnwick {

// A hotspot entry for the fake Pi (its host, user and port) with the given id and name.
HotspotConfig fake_pi_hotspot(const FakePi& pi, std::string id, std::string name);

// Makes the program's own SshSource for a hotspot, with the fake Pi's client key and its client
// PATH. `pi` must outlive the factory.
HotspotSourceFactory fake_pi_sources(const FakePi& pi);

// "M: YYYY-MM-DD HH:MM:SS.mmm " for the current UTC time (the Pi's clock and the log's).
std::string log_stamp_now();

}  // namespace harnwick
