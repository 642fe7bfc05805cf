// An exclusive lock on a file of its own (flock), for "only one running program uses this". The
// lock belongs to the open file: it is let go when the FileLock goes, and by the system when the
// process ends in any way (a SIGKILL too). The file is opened close-on-exec, so no child the
// program starts (an SSH client, the web view's helpers) keeps the lock after the program ends.
//
// Thread-safety: a FileLock belongs to one thread at a time and shares nothing; moving hands it
// over. Two FileLocks on one file exclude each other even within one process.
#pragma once

#include <filesystem>
#include <optional>

#include "common/result.h"

namespace harnwick {

class FileLock {
 public:
  // Opens the file at `path` (made empty with mode 0600 when missing; its folder must exist) and
  // takes its lock without waiting. The lock; none when another open of the file holds it; an
  // Error with the system's text when the file cannot be opened or locked.
  static Result<std::optional<FileLock>> try_lock(const std::filesystem::path& path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Lets the lock go (the file stays: removing it would let two programs lock two different files).
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}

  int fd_ = -1;
};

}  // namespace harnwick
