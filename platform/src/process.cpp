#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/stop_signals.h"
#include "platform/system_error.h"

extern char** environ;

namespace harnwick {

namespace {

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

std::string_view env_name(std::string_view entry) {
  auto eq = entry.find('=');
  return eq == std::string_view::npos ? entry : entry.substr(0, eq);
}

// Our environment with `extra` added; an extra entry replaces ours of the same name.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  std::size_t count = extra.size();
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) ++count;
  env.reserve(count);  // no entry is moved (an entry in the small-string buffer would be copied)
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const auto& x : extra) {
      if (env_name(x) == env_name(entry)) {
        replaced = true;
        break;
      }
    }
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& x : extra) env.push_back(x);
  return env;
}

std::string_view path_of(const std::vector<std::string>& env) {
  for (const auto& e : env) {
    if (env_name(e) == "PATH") return std::string_view(e).substr(5);
  }
  return "/usr/local/bin:/usr/bin:/bin";
}

// The children that end with the program, for Process::end_all(). Never destroyed: a detached
// thread may still reap a child while the process exits.
struct LiveChildren {
  std::mutex mu;
  std::vector<Process*> list;  // guarded by mu
  bool closing = false;        // guarded by mu
};
LiveChildren& live_children() {
  static auto* live = new LiveChildren;
  return *live;
}

std::vector<char*> c_array(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

void ignore_sigpipe() { ::signal(SIGPIPE, SIG_IGN); }

Result<std::string> find_program(std::string_view program, std::string_view path_list) {
  if (program.empty()) return Error{system_error_text(ENOENT)};
  if (program.find('/') != std::string_view::npos) {
    std::string p(program);
    if (::access(p.c_str(), X_OK) != 0) return Error{system_error_text(errno)};
    return p;
  }
  int last_err = ENOENT;
  std::size_t start = 0;
  while (start <= path_list.size()) {
    auto colon = path_list.find(':', start);
    if (colon == std::string_view::npos) colon = path_list.size();
    std::string_view dir = path_list.substr(start, colon - start);
    if (dir.empty()) dir = ".";
    std::string candidate;
    candidate.reserve(dir.size() + 1 + program.size());
    candidate.append(dir).append(1, '/').append(program);
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      last_err = EACCES;
    }
    start = colon + 1;
  }
  return Error{system_error_text(last_err)};
}

void wipe_texts(std::vector<std::string>& texts) {
  for (std::string& t : texts) {
    t.resize(t.capacity());  // never reallocates
    ::explicit_bzero(t.data(), t.size());
  }
}

Result<std::unique_ptr<Process>> Process::spawn(const SpawnOptions& options) {
  std::vector<std::string> env = child_environment(options.extra_env);
  // The child's environment block is our copy of the extra entries: wiped on every way out.
  struct WipeOnExit {
    std::vector<std::string>& texts;
    ~WipeOnExit() { wipe_texts(texts); }
  } wipe_env{env};
  auto found = find_program(options.program, path_of(env));
  if (!found) return Error{options.program + ": " + found.error()};

  // pipes[i][0] read end, [1] write end; -1 when not piped.
  int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
  auto close_all = [&] {
    for (auto& p : pipes) {
      close_fd(p[0]);
      close_fd(p[1]);
    }
  };
  const StdStream modes[3] = {options.std_in, options.std_out, options.std_err};
  for (int i = 0; i < 3; ++i) {
    if (modes[i] == StdStream::pipe && ::pipe2(pipes[i], O_CLOEXEC) != 0) {
      int err = errno;
      close_all();
      return Error{options.program + ": " + system_error_text(err)};
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  for (int i = 0; i < 3; ++i) {
    if (modes[i] == StdStream::pipe) {
      // dup2 onto 0/1/2 clears close-on-exec on the child's copy only.
      int child_end = i == 0 ? pipes[i][0] : pipes[i][1];
      posix_spawn_file_actions_adddup2(&actions, child_end, i);
    } else {
      posix_spawn_file_actions_addopen(&actions, i, "/dev/null", i == 0 ? O_RDONLY : O_WRONLY, 0);
    }
  }
  // Belt and braces: nothing but 0, 1 and 2 reaches the child, even a descriptor some library
  // (or whoever started us) left without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // A child gets the default actions whatever we ignore (SIGPIPE; a stop signal ignored by
  // whoever started us).
  sigset_t default_signals;
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  for (int s : kStopSignals) sigaddset(&default_signals, s);
  sigset_t no_signals;
  sigemptyset(&no_signals);
  posix_spawnattr_setsigdefault(&attr, &default_signals);
  posix_spawnattr_setsigmask(&attr, &no_signals);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv_strings;
  argv_strings.reserve(options.args.size() + 1);
  argv_strings.push_back(options.program);
  for (const auto& a : options.args) argv_strings.push_back(a);
  auto argv = c_array(argv_strings);
  auto envp = c_array(env);

  // Started and listed under the list's lock, so end_all() either finds the child or refuses it.
  LiveChildren& live = live_children();
  std::unique_lock listed(live.mu, std::defer_lock);
  if (options.ends_with_program) listed.lock();
  int rc = options.ends_with_program && live.closing ? -1 : 0;
  pid_t pid = -1;
  if (rc == 0) rc = ::posix_spawn(&pid, found.value().c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    close_all();
    return Error{options.program + ": " + (rc < 0 ? std::string("the program is closing") : system_error_text(rc))};
  }

  std::unique_ptr<Process> p(new Process());
  p->pid_ = pid;
  if (options.ends_with_program) {
    p->ends_with_program_ = true;
    live.list.push_back(p.get());
  }
  // Keep our ends, close the child's.
  close_fd(pipes[0][0]);
  close_fd(pipes[1][1]);
  close_fd(pipes[2][1]);
  p->in_fd_ = pipes[0][1];
  p->out_fd_ = pipes[1][0];
  p->err_fd_ = pipes[2][0];
  return p;
}

void Process::end_all() {
  LiveChildren& live = live_children();
  std::lock_guard lock(live.mu);
  live.closing = true;
  for (Process* p : live.list) p->terminate();
}

Process::~Process() {
  if (ends_with_program_) {
    LiveChildren& live = live_children();
    std::lock_guard lock(live.mu);
    std::erase(live.list, this);
  }
  bool running;
  {
    std::lock_guard lock(mu_);
    running = !reaped_;
  }
  if (running) {
    terminate();
    wait();
  }
  close_fd(in_fd_);
  close_fd(out_fd_);
  close_fd(err_fd_);
}

Status Process::write_stdin(std::string_view data) {
  if (in_fd_ < 0) return Error{system_error_text(EBADF)};
  // A child that already ended (an SSH client refused at once) has closed its end: the write
  // raises SIGPIPE, which by default ends the whole program. Hold the signal back on this thread
  // while writing and take away the one our own write raised, so the write only fails with EPIPE,
  // whether or not ignore_sigpipe() has run.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t old_mask;
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  const bool already_pending = sigismember(&pending, SIGPIPE) == 1;

  int err = 0;
  while (!data.empty()) {
    ssize_t n = ::write(in_fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }

  if (err == EPIPE && !already_pending) {
    const timespec no_wait{0, 0};
    while (::sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  if (err != 0) return Error{system_error_text(err)};
  return ok_status();
}

void Process::close_stdin() { close_fd(in_fd_); }

int Process::finish_locked(int status) {
  reaped_ = true;
  if (WIFEXITED(status)) {
    exit_code_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // A child we killed has no exit code of its own: it reports 1. Another signal reads as the
    // shells report it.
    exit_code_ = terminated_ ? 1 : 128 + WTERMSIG(status);
  } else {
    exit_code_ = 1;
  }
  return exit_code_;
}

std::optional<int> Process::try_wait() {
  std::lock_guard lock(mu_);
  if (reaped_) return exit_code_;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return std::nullopt;
  if (r < 0) {  // Cannot happen for our own child; treat it as gone.
    reaped_ = true;
    exit_code_ = 1;
    return exit_code_;
  }
  return finish_locked(status);
}

int Process::wait() {
  {
    std::lock_guard lock(mu_);
    if (reaped_) return exit_code_;
  }
  // Wait for the end without reaping, so terminate() on another thread can never signal a
  // process group whose number was already given to someone else.
  siginfo_t info{};
  int r;
  do {
    r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
  } while (r < 0 && errno == EINTR);
  std::lock_guard lock(mu_);
  if (reaped_) return exit_code_;
  int status = 0;
  pid_t w;
  do {
    w = ::waitpid(pid_, &status, 0);
  } while (w < 0 && errno == EINTR);
  if (w < 0) {
    reaped_ = true;
    exit_code_ = 1;
    return exit_code_;
  }
  return finish_locked(status);
}

void Process::terminate() {
  std::lock_guard lock(mu_);
  if (reaped_) return;
  terminated_ = true;
  // The child leads its own process group (new session): kill everything it started too.
  if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
}

bool Process::terminated() const {
  std::lock_guard lock(mu_);
  return terminated_;
}

// ---------------------------------------------------------------------------------------------

bool LineReader::take_line(std::string& line) {
  static_assert(kBufferSize >= kMaxLine, "an over-long line is seen in a full buffer");
  // Lines are taken from begin_ on; the bytes before it are dropped only when more are read, so
  // a burst of short lines costs no shifting of the buffer per line.
  const char* data = buf_.get();
  const void* nl = end_ > scanned_ ? std::memchr(data + scanned_, '\n', end_ - scanned_) : nullptr;
  if (nl == nullptr) {
    scanned_ = end_;
    if (end_ - begin_ == kBufferSize) {  // a full buffer without a line feed: an over-long line
      if (!overlong_) {
        overlong_ = true;
        held_.assign(data + begin_, kMaxLine);
      }
      reset_buffer();
    }
    return false;
  }
  const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nl) - data);
  if (overlong_) {
    line = std::move(held_);
    held_.clear();
    overlong_ = false;
  } else {
    line.assign(data + begin_, std::min(at - begin_, kMaxLine));
  }
  begin_ = scanned_ = at + 1;
  if (begin_ == end_) reset_buffer();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string spawn_error_reason(std::string_view program, std::string error) {
  if (error.size() >= program.size() + 2 && std::string_view(error).starts_with(program) &&
      std::string_view(error).substr(program.size(), 2) == ": ") {
    error.erase(0, program.size() + 2);
  }
  return error;
}

void read_outputs_to_end(Process& process, std::string& out, std::string& err) {
  pollfd fds[2] = {{process.stdout_fd(), POLLIN, 0}, {process.stderr_fd(), POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 0;
  for (auto& f : fds) open_count += f.fd >= 0 ? 1 : 0;
  char buf[8192];
  while (open_count > 0) {
    int r = ::poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        continue;
      } else {
        fds[i].fd = -1;  // the Process closes it
        --open_count;
      }
    }
  }
}

LineReader::Status LineReader::read_line(std::string& line, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  // The clock is read only when the call has to wait with a limit.
  std::optional<Clock::time_point> deadline;
  for (;;) {
    if (take_line(line)) return Status::line;
    if (eof_) {
      if (overlong_ || begin_ < end_) {
        if (overlong_) {
          line = std::move(held_);
        } else {
          line.assign(buf_.get() + begin_, std::min(end_ - begin_, kMaxLine));
        }
        held_.clear();
        reset_buffer();
        overlong_ = false;
        // A last line without a line feed comes back unchanged (a carriage return stays).
        return Status::line;
      }
      return Status::end;
    }
    if (fd_ < 0) {
      error_ = system_error_text(EBADF);
      return Status::error;
    }
    int wait_ms = -1;
    if (timeout_ms == 0) {
      wait_ms = 0;
    } else if (timeout_ms > 0) {
      const auto now = Clock::now();
      if (!deadline) deadline = now + std::chrono::milliseconds(timeout_ms);
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count();
      wait_ms = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd pfd{fd_, POLLIN, 0};
    int r = ::poll(&pfd, 1, wait_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      error_ = system_error_text(errno);
      return Status::error;
    }
    if (r == 0) return Status::timeout;
    if (!buf_) buf_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    if (begin_ > 0) {  // the start of a line still open moves to the front
      std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
      end_ -= begin_;
      scanned_ -= begin_;
      begin_ = 0;
    }
    const ssize_t n = ::read(fd_, buf_.get() + end_, kBufferSize - end_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
    } else if (n == 0) {
      eof_ = true;
    } else if (errno != EINTR && errno != EAGAIN) {
      error_ = system_error_text(errno);
      return Status::error;
    }
  }
}

}  // namespace harnwick
