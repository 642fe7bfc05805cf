// Reading and writing an open descriptor (a child's pipe, standard output): the whole of a text
// written, and bytes read as they come without waiting past a deadline.
//
// Thread-safety: write_all keeps no state. A DeadlineReader is used by one thread at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace harnwick {

// Writes all of `bytes` to `fd`, carrying on after a partial write or an interruption. Returns 0
// or the error number of the write that failed (EPIPE when the reader has gone: the process must
// ignore SIGPIPE, see ignore_sigpipe(), or that write ends it).
int write_all(int fd, std::string_view bytes);

// Reads one descriptor as bytes arrive, never waiting past a deadline given per call. The
// descriptor stays the caller's (it is not closed here).
class DeadlineReader {
 public:
  enum class Status {
    data,     // bytes were appended
    timeout,  // the deadline passed with no byte waiting
    end,      // the writer closed its end and every byte has been read
    error,    // poll or read failed (the system's text in error_text())
  };
  using Clock = std::chrono::steady_clock;

  // -1 (a stream not piped, or closed) reads as ended at once.
  explicit DeadlineReader(int fd) : fd_(fd) {}

  // Waits until `deadline` for bytes and appends those of one read (at most kChunk) to `out`.
  // Bytes already waiting are taken even when the deadline has passed; only then is the wait
  // skipped. Interruptions by signals are waited through.
  Status read_some(std::string& out, Clock::time_point deadline);
  const std::string& error_text() const { return error_; }

  // The most bytes one call appends.
  static constexpr std::size_t kChunk = 8192;

 private:
  int fd_;
  std::string error_;
};

}  // namespace harnwick
