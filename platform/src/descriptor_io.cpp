#include "platform/descriptor_io.h"

#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/system_error.h"

namespace harnwick {

namespace {

// Milliseconds left until `deadline`, rounded up (so a wait never ends before it), never below 0.
int wait_ms_until(DeadlineReader::Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - DeadlineReader::Clock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

}  // namespace

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

DeadlineReader::Status DeadlineReader::read_some(std::string& out, Clock::time_point deadline) {
  if (fd_ < 0) return Status::end;
  for (;;) {
    pollfd pfd{fd_, POLLIN, 0};
    const int r = ::poll(&pfd, 1, wait_ms_until(deadline));
    if (r < 0) {
      if (errno == EINTR) continue;
      error_ = system_error_text(errno);
      return Status::error;
    }
    if (r == 0) return Status::timeout;
    char buf[kChunk];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
      return Status::data;
    }
    if (n == 0) return Status::end;
    // Nothing after all (a non-blocking descriptor) or a signal: look again until the deadline.
    if (errno == EINTR || errno == EAGAIN) continue;
    error_ = system_error_text(errno);
    return Status::error;
  }
}

}  // namespace harnwick
