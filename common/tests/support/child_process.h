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

}  // namespace harnwick
