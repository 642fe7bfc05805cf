/*
 * Runs one ssh session to a hotspot. SshSource::run checks the config and key, spawns the client
 * with the agent script on standard input, and passes each output line to emit. Meanwhile a
 * collector thread keeps the newest error lines in an ErrorTail, and explain_ssh_failure turns
 * them into the result. The process sits in a shared ChildSlot, so a Killer from killer() can
 * terminate it from another thread. After the client ends, both readers wait at most kReaderGrace
 * more.
 */
#include "hotspot-link/ssh_source.h"

#include <charconv>
#include <functional>
#include <thread>

#include "common/utf8.h"
#include "hotspot-link/agent_script.h"
#include "hotspot-link/runner.h"
#include "hotspot-link/ssh_failure.h"
#include "platform/small_files.h"
#include "platform/wording.h"
#include "settings/validation.h"

namespace harnwick {

namespace {

std::string decimal(std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ChildSlot

void ChildSlot::put(std::shared_ptr<Process> process) {
  std::lock_guard lock(mutex_);
  process_ = std::move(process);
}

void ChildSlot::kill() {
  std::lock_guard lock(mutex_);
  // terminate runs under the lock, so it cannot race with take() handing the process over to run's
  // cleanup.
  if (process_) process_->terminate();
}

std::shared_ptr<Process> ChildSlot::take() {
  std::lock_guard lock(mutex_);
  return std::move(process_);
}

void put_child(ChildSlot& slot, std::shared_ptr<Process> process, const StopFlag& stop) {
  slot.put(std::move(process));
  // Checking stop after put covers a stop raised between spawn and put, which would otherwise have
  // found the slot empty and killed nothing.
  if (stop.load()) slot.kill();
}

// ---------------------------------------------------------------------------------------------
// Lines

ChildRead read_child_line(LineReader& reader, std::string& line) {
  std::string raw;
  switch (reader.read_line(raw, -1)) {
    case LineReader::Status::line:
      line = is_valid_utf8(raw) ? std::move(raw) : utf8_lossy(raw);
      return ChildRead::line;
    case LineReader::Status::end:
      return ChildRead::end;
    case LineReader::Status::timeout:  // cannot happen without a time limit
    case LineReader::Status::error:
      break;
  }
  return ChildRead::error;
}

std::string ErrorTail::joined() {
  std::lock_guard lock(mutex);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

namespace {

// A line of the client's output as text: bytes that are not valid UTF-8 are decoded lossily.
void to_text(std::string& raw, std::string& line) {
  if (is_valid_utf8(raw)) {
    line.swap(raw);
  } else {
    line = utf8_lossy(raw);
  }
}

// How long one wait for the client's output lasts before the session looks whether the client
// has ended (or the reader has been given up).
constexpr int kPollMs = 100;

}  // namespace

void collect_stderr_tail(ErrorTail& tail, int error_fd) {
  const std::atomic<bool> never{false};
  collect_stderr_tail(tail, error_fd, never);
}

void collect_stderr_tail(ErrorTail& tail, int error_fd, const std::atomic<bool>& give_up) {
  LineReader reader(error_fd);
  std::string raw;
  std::string line;
  for (;;) {
    const bool last_round = give_up.load();
    // After give_up, reads use a zero wait: lines already buffered are still taken, and the first
    // empty read ends the collector.
    const LineReader::Status status = reader.read_line(raw, last_round ? 0 : kPollMs);
    if (status == LineReader::Status::timeout) {
      if (last_round) return;
      continue;
    }
    if (status != LineReader::Status::line) return;
    to_text(raw, line);
    std::lock_guard lock(tail.mutex);
    tail.lines.push_back(std::move(line));
    if (tail.lines.size() > ErrorTail::kMaxLines) tail.lines.pop_front();
  }
}

ClientLines read_client_lines(LineReader& reader, const StopFlag& stop, const std::function<bool()>& client_ended,
                              const LineSource::Emit& emit) {
  using Clock = std::chrono::steady_clock;
  ClientLines got;
  std::string raw;
  std::string line;
  for (;;) {
    int wait_ms = kPollMs;
    // Once the client has ended, each wait is cut to what is left of kReaderGrace. With 30 ms left
    // the wait is 30 ms instead of kPollMs, and at zero the loop ends.
    if (got.client_ended) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*got.client_ended + SshSource::kReaderGrace - Clock::now());
      if (left.count() <= 0) break;
      wait_ms = static_cast<int>(std::min<std::int64_t>(left.count(), kPollMs));
    }
    const LineReader::Status status = reader.read_line(raw, wait_ms);
    if (status == LineReader::Status::timeout) {
      if (stop.load()) break;
      // Whether the client ended is asked only after a quiet poll, so a busy stream is drained
      // before the grace time starts.
      if (!got.client_ended && client_ended()) got.client_ended = Clock::now();
      continue;
    }
    if (status != LineReader::Status::line) break;  // the end of the output, or a read error
    to_text(raw, line);
    got.any_line = true;
    emit(line);
    // Stop is also checked after each emitted line, because a client that writes without pause
    // never produces a timeout.
    if (stop.load()) break;
  }
  return got;
}

// ---------------------------------------------------------------------------------------------
// SshSource

SshSource::SshSource(HotspotConfig config, std::filesystem::path key_path)
    : SshSource(std::move(config), std::move(key_path), std::string(agent_script_text())) {}

SshSource::SshSource(HotspotConfig config, std::filesystem::path key_path, std::string script)
    : config_(std::move(config)),
      host_(config_.host),
      user_(config_.user),
      key_path_(std::move(key_path)),
      script_(std::move(script)),
      port_(config_.port) {}

// BatchMode forbids prompts, and accept-new takes an unknown host key but refuses a changed one.
// The ServerAlive settings drop a silent link after about 45 s, which is 15 s times 3.
std::vector<std::string> SshSource::ssh_args() const {
  std::vector<std::string> args = {
      "-T",
      "-o", "BatchMode=yes",
      "-o", "IdentitiesOnly=yes",
      "-o", "StrictHostKeyChecking=accept-new",
      "-o", "ConnectTimeout=" + decimal(connect_timeout_),
      "-o", "ServerAliveInterval=15",
      "-o", "ServerAliveCountMax=3",
      "-o", "LogLevel=ERROR",
      "-i", key_path_.string(),
  };
  if (port_) {
    args.push_back("-p");
    args.push_back(decimal(*port_));
  }
  // Nothing after "--" is read as an option, whatever the stored user or host begins with.
  args.push_back("--");
  args.push_back(user_ + "@" + host_);
  args.push_back("sh");
  args.push_back("-s");
  return args;
}

Killer SshSource::killer() {
  // The Killer holds its own shared_ptr to the slot, so the slot stays valid after this SshSource
  // is gone.
  std::shared_ptr<ChildSlot> slot = child_;
  return Killer([slot] { slot->kill(); });
}

SessionResult SshSource::run(const StopFlag& stop, const Emit& emit) {
  if (stop.load()) return std::nullopt;

  if (auto problem = validate_hotspot(config_)) return SourceError{*problem, FailureKind::other};

  if (file_kind(key_path_) == FileKind::missing) {
    return SourceError{"No SSH key found at " + key_path_.string() + ". Create it with the key setup help.",
                       FailureKind::auth};
  }

  SpawnOptions options;
  options.program = program_;
  options.args = ssh_args();
  options.extra_env = extra_env_;
  options.std_in = StdStream::pipe;
  options.std_out = StdStream::pipe;
  options.std_err = StdStream::pipe;
  auto spawned = Process::spawn(options);
  if (!spawned.ok()) {
    // The message names the bare "ssh", whatever program ran.
    return SourceError{"Could not start 'ssh' (" + spawn_error_reason(program_, spawned.error()) +
                           "). " + std::string(kSshClientSetupHint),
                       FailureKind::start_failed};
  }
  std::shared_ptr<Process> process = std::move(spawned).value();
  put_child(*child_, process, stop);

  ErrorTail tail;
  std::atomic<bool> collector_done{false};
  std::atomic<bool> give_up{false};
  // The collector captures locals by reference; finish, which runs on every exit, joins it before
  // they go out of scope.
  std::thread collector = start_guarded_thread([&tail, &collector_done, &give_up, fd = process->stderr_fd()] {
    collect_stderr_tail(tail, fd, give_up);
    collector_done = true;
  });

  using Clock = std::chrono::steady_clock;
  // Set once the client is known to have ended: the readers then wait at most kReaderGrace more
  // for its pipes to end.
  std::optional<Clock::time_point> client_ended;

  // Ends the session's client and collector on every way out, also when `emit` throws.
  std::optional<std::int32_t> exit_code;
  bool finished = false;
  auto finish = [&] {
    if (finished) return;
    finished = true;
    // Taking the process out of the slot means a later Killer call finds nothing to terminate;
    // wait gives the exit code passed to explain_ssh_failure.
    if (auto held = child_->take()) {
      held->terminate();  // usually ended already
      exit_code = held->wait();
    } else {
      process->terminate();
    }
    if (collector.joinable()) {
      // After a stop the collector gets no extra time; otherwise it gets until kReaderGrace past
      // the client's end, so a client that ended 200 ms ago leaves kReaderGrace minus 200 ms.
      const auto limit = stop.load() ? Clock::now() : client_ended.value_or(Clock::now()) + kReaderGrace;
      while (!collector_done.load() && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // give_up makes the collector's next read non-blocking, so join returns even while the pipe
      // is held open.
      give_up = true;
      collector.join();
    }
    process.reset();  // reaps it if that has not happened yet
  };
  struct Guard {
    std::function<void()> f;
    ~Guard() { f(); }
  } guard{finish};

  (void)process->write_stdin(script_);  // a failure shows when the client ends
  // Closing stdin after the whole script lets "sh -s" on the Pi see the end of its input.
  process->close_stdin();

  bool any_line = false;
  {
    LineReader reader(process->stdout_fd());
    const ClientLines got = read_client_lines(reader, stop, [&] { return process->try_wait().has_value(); }, emit);
    any_line = got.any_line;
    client_ended = got.client_ended;
  }
  // The reader can stop at end of output without ever timing out, so the client's end is looked
  // for once more here, which starts the collector's grace time.
  if (!client_ended && process->try_wait()) client_ended = Clock::now();
  finish();

  if (stop.load()) return std::nullopt;
  return explain_ssh_failure(tail.joined(), any_line, exit_code);
}

}  // namespace harnwick
