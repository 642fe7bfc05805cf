#include "child_process.h"

#include <grp.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace harnwick {

namespace {

// Waits for the child, retrying when a signal interrupts the wait.
pid_t wait_for(pid_t pid, int* status) {
  for (;;) {
    const pid_t r = ::waitpid(pid, status, 0);
    if (r >= 0 || errno != EINTR) return r;
  }
}

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Calls that touch no file, made more or fewer times from run to run (the allocator and the
// sanitizers' runtime map memory as they see fit, a busy machine makes a lock wait, mkostemp asks
// for random bits only on some runs): not counted, so that the nth call is the same step of the
// code under test in every run.
bool is_bookkeeping_call(long number) {
  switch (number) {
    case SYS_mmap:
    case SYS_munmap:
    case SYS_mprotect:
    case SYS_madvise:
    case SYS_mremap:
    case SYS_brk:
    case SYS_futex:
    case SYS_sched_yield:
    case SYS_nanosleep:
    case SYS_clock_nanosleep:
    case SYS_rt_sigprocmask:
    case SYS_rt_sigaction:
    case SYS_sigaltstack:
    case SYS_gettid:
    case SYS_getpid:
    case SYS_getrandom:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string why_others_files_cannot_be_linked() {
  if (::geteuid() != 0) return "only root can act as another user here";
  std::ifstream in("/proc/sys/fs/protected_hardlinks");
  int value = -1;
  if (!(in >> value) || value != 1) {
    return "fs.protected_hardlinks is not 1 here, so a link to another user's file is allowed";
  }
  return {};
}

bool become_nobody() {
  const gid_t gid = kNobodyId;
  const uid_t uid = kNobodyId;
  return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0;
}

int run_in_child(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (wait_for(pid, &status) != pid) return -1;
  return exit_code(status);
}

StoppedChild run_stopped_at_system_call(const std::function<int()>& body, int n) {
  StoppedChild out;
  const pid_t pid = ::fork();
  if (pid < 0) return out;
  if (pid == 0) {
    // Stopped until the parent has set up the tracing; the calls of body are counted from here.
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(125);
    ::raise(SIGSTOP);
    ::_exit(body());
  }

  int status = 0;
  if (wait_for(pid, &status) != pid || !WIFSTOPPED(status)) {
    ::kill(pid, SIGKILL);
    wait_for(pid, &status);
    return out;
  }
  // The child dies with this process, whatever happens to it.
  out.traced = ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
                        reinterpret_cast<void*>(static_cast<long>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL))) == 0;
  if (!out.traced) {
    ::kill(pid, SIGKILL);
    wait_for(pid, &status);
    return out;
  }
  int calls = 0;
  int pass_on = 0;  // a signal the child received goes on to it
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(pass_on))) != 0) break;
    pass_on = 0;
    if (wait_for(pid, &status) != pid) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      out.exit_status = exit_code(status);
      return out;
    }
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass_on = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0) break;
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY || is_bookkeeping_call(static_cast<long>(info.entry.nr))) continue;
    if (++calls < n) continue;
    out.killed = true;
    out.call_number = static_cast<long>(info.entry.nr);
    break;
  }
  ::kill(pid, SIGKILL);
  wait_for(pid, &status);
  return out;
}

}  // namespace harnwick
