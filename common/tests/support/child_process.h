// Code under test run in a child process: as another user, or stopped dead as it enters a chosen
// system call, the way a power cut or SIGKILL would stop the program. The child ends with _exit,
// so nothing of the test process (its exit handlers, the leak checker) runs twice.
#pragma once

#include <functional>
#include <string>

namespace harnwick {

// The user and group id of "nobody", the other user these tests act as.
inline constexpr unsigned kNobodyId = 65534;

// Why this machine cannot show the system refusing a hard link to a file of another user, or empty
// when it can: that needs root (to act as nobody) and fs.protected_hardlinks set to 1.
std::string why_others_files_cannot_be_linked();

// Makes the calling process act as nobody: user, group, no supplementary groups. False when the
// system refused. Only for a child process.
bool become_nobody();

// Runs `body` in a child process and waits for it. Returns what body returned (0 to 255), or -1
// when the child ended otherwise (a signal) or could not be started.
int run_in_child(const std::function<int()>& body);

// How a child run by run_stopped_at_system_call ended.
struct StoppedChild {
  bool traced = false;    // the child could be traced at all (a sandbox may forbid it)
  bool killed = false;    // killed on entering the chosen call, which therefore never happened
  long call_number = -1;  // the system call it was about to make (the number in <sys/syscall.h>)
  int exit_status = -1;   // when not killed: what body returned, or -1 when it ended otherwise
};

// Runs `body` in a child process traced by this one and kills it with SIGKILL as it enters its
// `n`th system call (1 for the first once body starts), or lets it finish when it makes fewer.
// Calls that touch no file and vary from run to run (memory mapping, lock waits, random bits) are not counted
// and never chosen.
StoppedChild run_stopped_at_system_call(const std::function<int()>& body, int n);

// Runs `body` in a child process killed as it enters its first, second ... system call, each time
// after `prepare`, and after each stop calls `check` with the place of the stop; ends once body
// runs to its end (which must return 0) or a check has failed fatally. False when this system does
// not let a test trace its own child process. For GoogleTest tests.
bool stop_at_each_system_call(const std::function<void()>& prepare, const std::function<int()>& body,
                              const std::function<void(const std::string& at)>& check);

// Why this machine cannot make a test's swaps of two names fail (refuse_name_swaps), or empty when
// it can.
std::string why_name_swaps_cannot_be_refused();

// Makes every later swap of two names (renameat2 with RENAME_EXCHANGE) in the calling process fail
// with EINVAL, as on a file system that cannot swap names. False when this system cannot filter
// its calls so. Only for a child process: it cannot be undone.
bool refuse_name_swaps();

}  // namespace harnwick
