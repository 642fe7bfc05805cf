#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "test_files.h"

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

bool stop_at_each_system_call(const std::function<void()>& prepare, const std::function<int()>& body,
                              const std::function<void(const std::string& at)>& check) {
  for (int n = 1;; ++n) {
    prepare();
    if (::testing::Test::HasFatalFailure()) return true;
    const StoppedChild run = run_stopped_at_system_call(body, n);
    if (!run.traced) return false;
    if (!run.killed) {
      EXPECT_EQ(run.exit_status, 0) << "run to its end";
      return true;
    }
    check("stopped at system call " + std::to_string(n) + " (number " + std::to_string(run.call_number) + ")");
    if (::testing::Test::HasFatalFailure()) return true;
  }
}

std::string why_name_swaps_cannot_be_refused() {
  const int status = run_in_child([] {
    const TempDir dir("swap");
    const std::string a = (dir.path() / "a").string();
    const std::string b = (dir.path() / "b").string();
    write_file(a, "a");
    write_file(b, "b");
    const bool refused = refuse_name_swaps() &&
                         ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0 && errno == EINVAL;
    return refused ? 0 : 2;
  });
  return status == 0 ? std::string() : "this system cannot make a test's swaps of two names fail";
}

bool refuse_name_swaps() {
#if defined(__x86_64__)
  constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
  // The flags are the fifth argument; RENAME_EXCHANGE sits in its low half, the first on these
  // little-endian machines.
  constexpr unsigned kFlagsLow = offsetof(seccomp_data, args) + 4 * sizeof(std::uint64_t);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsLow),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, RENAME_EXCHANGE, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{};
  program.len = static_cast<unsigned short>(sizeof filter / sizeof filter[0]);
  program.filter = filter;
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#endif
}

}  // namespace harnwick
