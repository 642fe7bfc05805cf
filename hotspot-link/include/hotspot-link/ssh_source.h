// The hotspot source outside demo mode: one OpenSSH client session per run that logs in to the Pi
// with the program's key, feeds the agent script to "sh -s" and hands back every line it prints.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hotspot-link/source.h"
#include "platform/process.h"
#include "settings/records.h"

namespace harnwick {

// A shared place for at most one running child process, through which a Killer on another
// thread can end it. Holds the process only; its pipes belong to their reader and writer.
class ChildSlot {
 public:
  // Stores `process`, releasing (not terminating) any process still held.
  void put(std::shared_ptr<Process> process);
  // Terminates the held process (exit code 1), if any; it stays in the slot for its owner.
  void kill();
  // Takes the held process out; null when the slot is empty.
  std::shared_ptr<Process> take();

 private:
  std::mutex mutex_;
  std::shared_ptr<Process> process_;
};

// Puts a just-started client into the slot and then looks at the stop flag again: a stop whose
// Killer ran while the client was starting found the slot empty, so the client is terminated
// here at once instead of running on until it connects or times out.
void put_child(ChildSlot& slot, std::shared_ptr<Process> process, const StopFlag& stop);

// One line of a child's output, the end of the output, or a read error.
enum class ChildRead { line, end, error };

// Reads the next line through `reader`: one line feed and then one carriage
// return before it are removed; a last line without a line feed comes back unchanged. Bytes that
// are not valid UTF-8 are decoded lossily (U+FFFD), never treated as a failure.
ChildRead read_child_line(LineReader& reader, std::string& line);

// The last lines of a session's error output, oldest first.
struct ErrorTail {
  static constexpr std::size_t kMaxLines = 20;

  std::mutex mutex;
  std::deque<std::string> lines;

  // The lines joined with "\n" (takes the lock).
  std::string joined();
};

// The collector thread's body: reads the error pipe line by line (the rules of read_child_line)
// and keeps the last 20 lines, blank ones included, until the output ends or a read fails. With
// `give_up`: once that is set, only what the pipe already holds is still taken (a process that
// left the client's group may hold the pipe open long after the client ended).
void collect_stderr_tail(ErrorTail& tail, int error_fd);
void collect_stderr_tail(ErrorTail& tail, int error_fd, const std::atomic<bool>& give_up);

// What read_client_lines saw: whether any line arrived, and when the client was found ended.
struct ClientLines {
  bool any_line = false;
  std::optional<std::chrono::steady_clock::time_point> client_ended;
};

// The session's reading of the client's output: every line (the rules of read_child_line) goes
// to `emit` as it arrives, until the output ends, a read fails, the stop flag is found set
// (after a line, or while the output is silent), or SshSource::kReaderGrace after
// `client_ended` (asked while the output is silent) first reported the client's end.
ClientLines read_client_lines(LineReader& reader, const StopFlag& stop, const std::function<bool()>& client_ended,
                              const LineSource::Emit& emit);

class SshSource : public LineSource {
 public:
  static constexpr std::uint32_t kConnectTimeoutS = 10;
  // How long the session's readers still wait for the client's pipes to end once the client has
  // ended (a stray process outside its group may hold them open).
  static constexpr std::chrono::milliseconds kReaderGrace{1000};

  // `script` defaults to the built-in agent script.
  SshSource(HotspotConfig config, std::filesystem::path key_path);
  SshSource(HotspotConfig config, std::filesystem::path key_path, std::string script);

  // The client's arguments: options, key, optional port, "--", login, "sh", "-s".
  std::vector<std::string> ssh_args() const;

  SessionResult run(const StopFlag& stop, const Emit& emit) override;
  Killer killer() override;

  // The client program: "ssh" found on the search path, or a full path.
  void set_program(std::string program) { program_ = std::move(program); }
  const std::string& program() const { return program_; }
  // "NAME=value" entries added to the client's environment ("PATH=..." also steers the look-up).
  void set_extra_env(std::vector<std::string> env) { extra_env_ = std::move(env); }

 private:
  HotspotConfig config_;
  std::string program_ = "ssh";
  std::string host_;
  std::string user_;
  std::filesystem::path key_path_;
  std::string script_;
  std::shared_ptr<ChildSlot> child_ = std::make_shared<ChildSlot>();
  std::optional<std::uint16_t> port_;
  std::uint32_t connect_timeout_ = kConnectTimeoutS;
  std::vector<std::string> extra_env_;
};

}  // namespace harnwick
