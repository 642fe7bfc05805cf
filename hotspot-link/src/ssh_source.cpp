#include "hotspot-link/ssh_source.h"

#include <charconv>
#include <functional>
#include <system_error>
#include <thread>

#include "common/utf8.h"
#include "hotspot-link/agent_script.h"
#include "hotspot-link/runner.h"
#include "hotspot-link/ssh_failure.h"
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
  if (process_) process_->terminate();
}

std::shared_ptr<Process> ChildSlot::take() {
  std::lock_guard lock(mutex_);
  return std::move(process_);
}

void put_child(ChildSlot& slot, std::shared_ptr<Process> process, const StopFlag& stop) {
  slot.put(std::move(process));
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

void collect_stderr_tail(ErrorTail& tail, int error_fd) {
  LineReader reader(error_fd);
  std::string line;
  while (read_child_line(reader, line) == ChildRead::line) {
    std::lock_guard lock(tail.mutex);
    tail.lines.push_back(std::move(line));
    if (tail.lines.size() > ErrorTail::kMaxLines) tail.lines.pop_front();
  }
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
  std::shared_ptr<ChildSlot> slot = child_;
  return Killer([slot] { slot->kill(); });
}

SessionResult SshSource::run(const StopFlag& stop, const Emit& emit) {
  if (stop.load()) return std::nullopt;

  if (auto problem = validate_hotspot(config_)) return SourceError{*problem, FailureKind::other};

  std::error_code ec;
  if (!std::filesystem::exists(key_path_, ec) || ec) {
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
                           "). Windows 10/11: Settings > Apps > Optional features > OpenSSH Client.",
                       FailureKind::start_failed};
  }
  std::shared_ptr<Process> process = std::move(spawned).value();
  put_child(*child_, process, stop);

  ErrorTail tail;
  std::thread collector = start_guarded_thread([&tail, fd = process->stderr_fd()] { collect_stderr_tail(tail, fd); });

  // Ends the session's client and collector on every way out, also when `emit` throws.
  std::optional<std::int32_t> exit_code;
  bool finished = false;
  auto finish = [&] {
    if (finished) return;
    finished = true;
    if (auto held = child_->take()) {
      held->terminate();  // usually ended already
      exit_code = held->wait();
    } else {
      process->terminate();
    }
    if (collector.joinable()) collector.join();
    process.reset();  // reaps it if that has not happened yet
  };
  struct Guard {
    std::function<void()> f;
    ~Guard() { f(); }
  } guard{finish};

  (void)process->write_stdin(script_);  // a failure shows when the client ends
  process->close_stdin();

  bool any_line = false;
  {
    LineReader reader(process->stdout_fd());
    std::string line;
    while (read_child_line(reader, line) == ChildRead::line) {
      any_line = true;
      emit(line);
      if (stop.load()) break;
    }
  }
  finish();

  if (stop.load()) return std::nullopt;
  return explain_ssh_failure(tail.joined(), any_line, exit_code);
}

}  // namespace harnwick
