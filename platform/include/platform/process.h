// Child processes: started without a shell or terminal, with only the pipes they need.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace harnwick {

// What one of the child's standard streams is connected to.
enum class StdStream { null, pipe };

struct SpawnOptions {
  // A program name looked up on PATH, or a path containing '/' used as it is.
  std::string program;
  // The arguments after the program name (argv[1..]); argv[0] is `program`.
  std::vector<std::string> args;
  // "NAME=value" entries added to (or replacing those of) our own environment in the child's
  // fresh environment. A "PATH=..." entry here is also the PATH the program is looked up on.
  // spawn() wipes the copies it makes of them (they may hold a secret); these are the caller's.
  std::vector<std::string> extra_env;
  StdStream std_in = StdStream::null;
  StdStream std_out = StdStream::pipe;
  StdStream std_err = StdStream::pipe;
  // Whether Process::end_all() ends this child. False only for a child meant to outlive us
  // (one that hands a link over to the user's browser).
  bool ends_with_program = true;
};

// Ignores SIGPIPE for the whole process, so writing to a closed pipe fails with EPIPE instead of
// killing us. Call once at start, before threads; calling again is harmless.
void ignore_sigpipe();

// Finds `program` the way the child would: as given when it contains '/', else on the
// ':'-separated `path_list` (an empty element means the current folder). Returns the full
// path, or an Error with the system's text (e.g. "No such file or directory").
Result<std::string> find_program(std::string_view program, std::string_view path_list);

// A running (or ended) child. It leads its own session and process group, so terminate() stops
// it together with everything it started; it starts with the default action for SIGPIPE and the
// stop signals, whatever ours are. Thread-safe: one thread may wait() while another calls
// terminate(); end_all() may run on any thread. The destructor terminates a child still running
// and always reaps it.
class Process {
 public:
  // Starts the program. A failure (program not found, not executable, no pipes ...) is an Error
  // whose message holds the system's text, e.g. "ssh: No such file or directory". After
  // end_all() a child that ends with the program is refused: "{program}: the program is closing".
  static Result<std::unique_ptr<Process>> spawn(const SpawnOptions& options);

  // For the program's exit: terminate()s every child still running that ends with the program
  // (those a command is still waiting for, say), and refuses to start any more. Their owners
  // then see them end and reap them as usual. Cannot be undone; calling it again is harmless.
  static void end_all();

  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }

  // Our ends of the pipes (close-on-exec, blocking), or -1 for a stream not piped / closed.
  // Read them with poll(); the Process owns them and closes them when destroyed.
  int stdin_fd() const { return in_fd_; }
  int stdout_fd() const { return out_fd_; }
  int stderr_fd() const { return err_fd_; }

  // Writes all of `data` to the child's standard input. Fails (EPIPE ...) when the child has
  // closed it; never ends the program with SIGPIPE, even before ignore_sigpipe() has run.
  Status write_stdin(std::string_view data);
  // Closes our end of the child's standard input (the child then reads end of file).
  void close_stdin();

  // The exit code when the child has ended (and reaps it), nullopt while it runs.
  std::optional<int> try_wait();
  // Waits for the child to end, reaps it and returns its exit code.
  int wait();
  // Kills the child's whole process group (SIGKILL). Harmless after it ended or was reaped.
  // A child ended this way reports exit code 1.
  void terminate();
  // True once terminate() was called before the child was reaped.
  bool terminated() const;

 private:
  Process() = default;
  int finish_locked(int status);

  pid_t pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  mutable std::mutex mu_;
  bool ends_with_program_ = false;  // listed for end_all() while alive
  bool reaped_ = false;       // guarded by mu_
  bool terminated_ = false;   // guarded by mu_
  int exit_code_ = 0;         // guarded by mu_, valid once reaped_
};

// Overwrites all the memory each text holds (its whole capacity) with zeros, in a way the
// compiler keeps: for copies of a secret, before they are freed.
void wipe_texts(std::vector<std::string>& texts);

// The system's text of a Process::spawn error, without the "{program}: " it starts with, for
// messages that name the program their own way ("No such file or directory").
std::string spawn_error_reason(std::string_view program, std::string error);

// Reads the child's standard output and standard error to their ends at the same time, so
// neither pipe can fill up and stall the child; a stream not piped counts as ended.
void read_outputs_to_end(Process& process, std::string& out, std::string& err);

// Splits what arrives on a descriptor into lines. A line ends at "\n"; one "\r" before it is
// dropped. The bytes are handed back as they came (no UTF-8 check): decode them as the caller
// needs. A last line without "\n" is delivered unchanged when the stream ends.
// Not thread-safe: one thread reads through it.
class LineReader {
 public:
  enum class Status { line, timeout, end, error };

  explicit LineReader(int fd) : fd_(fd) {}

  // Waits up to timeout_ms (negative: no limit) for a complete line. `line` is set when the
  // result is Status::line. Status::end: the writer closed the stream and no bytes are left.
  // Status::error: poll/read failed (errno text in error_text()).
  Status read_line(std::string& line, int timeout_ms);
  const std::string& error_text() const { return error_; }

  // Longest line kept; the rest of a longer line is dropped (the line is still delivered).
  static constexpr std::size_t kMaxLine = 64 * 1024;
  // The reader's buffer (made at its first read): each read from the descriptor goes straight
  // into the room left in it, so a burst of short lines takes few reads.
  static constexpr std::size_t kBufferSize = kMaxLine;

 private:
  bool take_line(std::string& line);
  void reset_buffer() { begin_ = end_ = scanned_ = 0; }

  int fd_;
  std::unique_ptr<char[]> buf_;
  std::size_t begin_ = 0;    // the unread bytes are buf_[begin_, end_)
  std::size_t end_ = 0;
  std::size_t scanned_ = 0;  // buf_[begin_, scanned_) holds no line feed
  std::string held_;         // the kept start of an over-long line
  bool eof_ = false;
  bool overlong_ = false;
  std::string error_;
};

}  // namespace harnwick
