#include "hotspot-link/install.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "common/text.h"
#include "common/utf8.h"
#include "hotspot-link/ssh_failure.h"
#include "hotspot-link/ssh_key.h"
#include "platform/descriptor_io.h"
#include "platform/process.h"
#include "platform/wording.h"
#include "settings/validation.h"

namespace harnwick {
namespace {

using Clock = std::chrono::steady_clock;

// The script the Pi's shell runs as the Pi user. It prints exactly one line on standard output:
// "ZAV_OK", "ZAV_FAIL readonly" or "ZAV_FAIL write". When it switched a read-only root file
// system to read-write itself, it switches it back to read-only before it ends, on its failure
// path too: the Pi is never left writable. A root that was writable before the script ran (the
// probe failed for another reason, and a remount to read-write also "succeeds" then) is never
// made read-only. Everything after the key line sits in a function that only the last line
// calls: "sh -s" runs what it has read so far, so a script cut short in transit (a connection
// lost mid-way) must do nothing at all rather than stop after the remount.
constexpr std::string_view kInstallScript =
    "PUB='__KEY__'\n"
    "zav_install_key() {\n"
    "remounted=0\n"
    "probe() { touch \"$HOME/.zav_probe\" 2>/dev/null && rm -f \"$HOME/.zav_probe\"; }\n"
    "root_read_only() {\n"
    "  mount </dev/null 2>/dev/null | awk '$3 == \"/\" { o = $6 } END { exit !(o ~ /^[(]ro[,)]/) }'\n"
    "}\n"
    "if ! probe; then\n"
    "  was_ro=0\n"
    "  root_read_only && was_ro=1\n"
    "  if sudo -n mount -o remount,rw / 2>/dev/null || mount -o remount,rw / 2>/dev/null; then\n"
    "    [ \"$was_ro\" = 1 ] && remounted=1\n"
    "  fi\n"
    "fi\n"
    "if ! probe; then\n"
    "  if [ \"$remounted\" = 1 ]; then\n"
    "    sudo -n mount -o remount,ro / 2>/dev/null || mount -o remount,ro / 2>/dev/null\n"
    "  fi\n"
    "  echo \"ZAV_FAIL readonly\"\n"
    "  exit 1\n"
    "fi\n"
    "mkdir -p \"$HOME/.ssh\" && chmod 700 \"$HOME/.ssh\"\n"
    "f=\"$HOME/.ssh/authorized_keys\"\n"
    "touch \"$f\" && chmod 600 \"$f\"\n"
    "if [ -s \"$f\" ] && [ -n \"$(tail -c 1 \"$f\")\" ]; then echo >> \"$f\"; fi\n"
    "grep -qxF \"$PUB\" \"$f\" || printf '%s\\n' \"$PUB\" >> \"$f\"\n"
    "if grep -qxF \"$PUB\" \"$f\"; then result=ZAV_OK; else result=\"ZAV_FAIL write\"; fi\n"
    "sync\n"
    "if [ \"$remounted\" = 1 ]; then\n"
    "  sudo -n mount -o remount,ro / 2>/dev/null || mount -o remount,ro / 2>/dev/null\n"
    "fi\n"
    "echo \"$result\"\n"
    "}\n"
    "zav_install_key\n";

constexpr std::string_view kKeyLoginFails =
    "The key was saved on the Pi, but a key login from this PC still fails. Pi-Star's SSH may have "
    "key login switched off. ";

// Reads one of the client's streams to its end (or until told to give up).
class StreamReader {
 public:
  StreamReader() = default;
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;
  ~StreamReader() {
    give_up_ = true;
    if (thread_.joinable()) thread_.join();
  }

  void start(int fd) {
    thread_ = std::thread([this, fd] {
      try {
        read_all(fd);
      } catch (...) {
        failed_ = true;
      }
      done_ = true;
    });
  }
  bool done() const { return done_; }
  void give_up() { give_up_ = true; }
  // Joins the thread; the text read, or empty when the thread failed or it is not UTF-8.
  std::string finish() {
    if (thread_.joinable()) thread_.join();
    if (failed_ || !is_valid_utf8(text_)) return {};
    return std::move(text_);
  }

 private:
  void read_all(int fd) {
    DeadlineReader reader(fd);
    for (;;) {
      // Once given up, only what is already waiting in the pipe is still taken.
      const bool last_round = give_up_;
      const auto deadline = last_round ? Clock::now() : Clock::now() + std::chrono::milliseconds(50);
      const DeadlineReader::Status st = reader.read_some(text_, deadline);
      if (st == DeadlineReader::Status::data) continue;
      if (st == DeadlineReader::Status::timeout && !last_round) continue;
      return;  // the end, or a read error: keep what was read
    }
  }

  std::thread thread_;
  std::string text_;
  std::atomic<bool> done_{false};
  std::atomic<bool> give_up_{false};
  std::atomic<bool> failed_{false};
};

// The first line of the output, counted from the top, that is at least four bytes long and
// starts with "ZAV_"; empty when there is none.
std::string_view result_line(std::string_view out) {
  while (!out.empty()) {
    std::size_t nl = out.find('\n');
    std::string_view line = out.substr(0, nl);
    if (nl != std::string_view::npos) {
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      out.remove_prefix(nl + 1);
    } else {
      out = {};
    }
    if (line.size() >= 4 && line.starts_with("ZAV_")) return line;
  }
  return {};
}

InstallResult failure(std::string message) { return InstallResult{false, false, std::move(message)}; }

}  // namespace

std::optional<std::string> pi_install_script(std::string_view public_key) {
  if (!is_acceptable_public_key(public_key)) return std::nullopt;
  const std::string_view key = trim(public_key);
  std::string script(kInstallScript);
  constexpr std::string_view placeholder = "__KEY__";
  for (std::size_t at = script.find(placeholder); at != std::string::npos;
       at = script.find(placeholder, at + key.size())) {
    script.replace(at, placeholder.size(), key);
  }
  return script;
}

std::vector<std::string> install_ssh_args(std::optional<std::uint16_t> port) {
  std::vector<std::string> args = {"-T", "-o", "StrictHostKeyChecking=accept-new", "-o", "ConnectTimeout=10",
                                   "-o", "LogLevel=ERROR"};
  if (port) {
    args.push_back("-p");
    args.push_back(std::to_string(*port));
  }
  return args;
}

Result<SshRunOutput> run_ssh_with_deadline(const SshCommand& command, std::string_view input,
                                           std::chrono::milliseconds deadline,
                                           std::chrono::milliseconds poll_interval) {
  SpawnOptions options;
  options.program = command.program;
  options.args = command.args;
  options.extra_env = command.extra_env;
  options.std_in = StdStream::pipe;
  options.std_out = StdStream::pipe;
  options.std_err = StdStream::pipe;
  auto spawned = Process::spawn(options);
  wipe_texts(options.extra_env);  // the copy may hold the password
  if (!spawned.ok()) {
    return Error{"Could not start ssh (" + spawn_error_reason(command.program, spawned.error()) + "). " +
                 std::string(kSshClientSetupHint)};
  }
  std::unique_ptr<Process> process = std::move(spawned).value();

  // A client that ended early makes this write fail; that is not an error of its own.
  (void)process->write_stdin(input);
  process->close_stdin();

  StreamReader out;
  StreamReader err;
  out.start(process->stdout_fd());
  err.start(process->stderr_fd());

  const auto limit = Clock::now() + deadline;
  SshRunOutput result;
  std::optional<int> code;
  for (;;) {
    code = process->try_wait();
    if (code) break;
    if (Clock::now() >= limit) {
      // Ends the whole process group, so no helper the client started keeps the pipes open.
      process->terminate();
      code = process->wait();
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(poll_interval);
  }
  result.success = *code == 0;

  // A process the client left behind outside its group could hold the pipes open for ever: the
  // readers are given up at the deadline (shortly after it for a terminated run), taking what
  // the pipes already hold.
  const auto readers_limit = result.timed_out ? Clock::now() + std::chrono::seconds(1) : limit;
  while (!(out.done() && err.done()) && Clock::now() < readers_limit) {
    std::this_thread::sleep_for(std::min(poll_interval, std::chrono::milliseconds(10)));
  }
  out.give_up();
  err.give_up();
  result.stdout_text = out.finish();
  result.stderr_text = err.finish();
  return result;
}

bool has_key_ok_line(const SshRunOutput& run) {
  return run.success && run.stdout_text.find("ZAV_KEY_OK") != std::string::npos;
}

InstallResult install_key_over_ssh(const HotspotConfig& hotspot, const std::filesystem::path& key_path,
                                   std::string_view public_key, std::string_view password,
                                   std::string_view ssh_program, const std::filesystem::path& helper_executable,
                                   const InstallTiming& timing, const std::vector<std::string>& extra_env) {
  if (auto invalid = validate_hotspot(hotspot)) return failure(std::move(*invalid));
  if (password.empty()) return failure("Type the Pi's password first.");
  std::optional<std::string> script = pi_install_script(public_key);
  if (!script) return failure("The public key contains unexpected characters.");

  const std::string target = hotspot.user + "@" + hotspot.host;

  SshCommand install;
  install.program = std::string(ssh_program);
  install.args = install_ssh_args(hotspot.port);
  for (const char* a : {"-o", "BatchMode=no", "-o", "PubkeyAuthentication=no", "-o",
                        "PreferredAuthentications=password,keyboard-interactive", "-o",
                        "NumberOfPasswordPrompts=1"}) {
    install.args.emplace_back(a);
  }
  install.args.push_back(target);
  install.args.emplace_back("sh");
  install.args.emplace_back("-s");
  // The password travels only in the client's own environment, to the helper it starts.
  install.extra_env = extra_env;
  install.extra_env.push_back("SSH_ASKPASS=" + helper_executable.string());
  install.extra_env.emplace_back("SSH_ASKPASS_REQUIRE=force");
  install.extra_env.emplace_back("DISPLAY=zav-askpass");
  install.extra_env.emplace_back("ZAV_ASKPASS_MODE=1");
  // Built in place: no temporary holds the password.
  constexpr std::string_view kPasswordVariable = "ZAV_ASKPASS_PASSWORD=";
  std::string& password_entry = install.extra_env.emplace_back();
  password_entry.reserve(kPasswordVariable.size() + password.size());
  password_entry.append(kPasswordVariable).append(password);

  auto ran = run_ssh_with_deadline(install, *script, timing.install_deadline, timing.poll_interval);
  // Nothing of the password outlives the run.
  wipe_texts(install.extra_env);
  if (!ran.ok()) return failure(ran.error());
  const SshRunOutput& run = ran.value();
  if (run.timed_out) return failure("The Pi did not answer in time. Check the address and try again.");

  const std::string_view line = result_line(run.stdout_text);
  if (line == "ZAV_FAIL readonly") {
    return failure(
        "The Pi's disk stayed read-only, so the key could not be saved. Use the manual steps (rpi-rw first).");
  }
  if (line == "ZAV_FAIL write") return failure("The key could not be written on the Pi. Use the manual steps.");
  if (!(line == "ZAV_OK" && run.success)) {
    SourceError why = explain_ssh_failure(run.stderr_text, false, std::nullopt);
    if (why.kind == FailureKind::auth) {
      return failure(
          "The Pi refused that password (or that user cannot log in). Check the user name and password.");
    }
    return failure(std::move(why.message));
  }

  SshCommand check;
  check.program = std::string(ssh_program);
  check.args = install_ssh_args(hotspot.port);
  for (const char* a : {"-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes", "-i"}) check.args.emplace_back(a);
  check.args.push_back(key_path.string());
  check.args.push_back(target);
  check.args.emplace_back("echo ZAV_KEY_OK");
  check.extra_env = extra_env;
  auto checked = run_ssh_with_deadline(check, "", timing.check_deadline, timing.poll_interval);
  if (!checked.ok() || !has_key_ok_line(checked.value())) {
    return InstallResult{true, false, std::string(kKeyLoginFails) + std::string(kKeyLoginCheckAdvice)};
  }
  return InstallResult{true, true, "Key installed and the key login works."};
}

}  // namespace harnwick
