// The read-only shell script that the program sends to a hotspot's Pi on the standard input of
// "sh -s". It prints the configuration lines once ("#CFG", "#DMRHOST", "#TG"), then every
// 5 seconds "#NOLOG" or, for a newer log, "#FILE", up to 200 replayed log lines and "#LIVE";
// then "#DATE" (the Pi's clock in UTC, as MMDVMHost stamps its log), "#HEALTH", "#YSFLINK" when
// the link line changed, and "#HB"; the followed log's new lines come at any time.
// Its folders come from ZAV_LOG_DIR, ZAV_ETC and ZAV_CFG on the Pi when set.
#pragma once

#include <string_view>

namespace harnwick {

// The script's text, byte for byte as built into the program (hotspot-link/scripts/agent.sh).
std::string_view agent_script_text();

}  // namespace harnwick
