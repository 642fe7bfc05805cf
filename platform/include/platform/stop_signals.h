// The signals by which a user or the system asks the program to stop, and whether whoever
// started the program chose to have one ignored.
//
// Thread-safety: the functions keep no state; signal_ignored() may be called from any thread.
#pragma once

#include <signal.h>

#include <array>

namespace harnwick {

// SIGTERM (kill, a system shutdown), SIGINT (Ctrl+C) and SIGHUP (a closed terminal, a logout).
inline constexpr std::array<int, 3> kStopSignals = {SIGTERM, SIGINT, SIGHUP};

// True when the signal's action is "ignore" in this process: `nohup` leaves SIGHUP so, and a
// shell leaves SIGINT so for a job it starts in the background. Such a signal was meant not to
// stop the program.
bool signal_ignored(int signum);

}  // namespace harnwick
