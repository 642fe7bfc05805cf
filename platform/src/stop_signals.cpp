/*
 * Reports whether a signal is currently ignored, reading its disposition without changing it; a
 * failed query gives false.
 */
#include "platform/stop_signals.h"

namespace harnwick {

bool signal_ignored(int signum) {
  struct sigaction current {};
  if (::sigaction(signum, nullptr, &current) != 0) return false;
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace harnwick
