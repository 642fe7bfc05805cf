/*
 * Keeps only the master descriptor of a new pseudo-terminal and the slave's name. Tests write into
 * and poll the master, and the destructor goes through hang_up. hang_up leaves master_ at -1, so a
 * later call or the destructor never closes it twice.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace harnwick {

PseudoTerminal::PseudoTerminal() {
  int slave = -1;
  char name[256] = {};
  if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "openpty");
  }
  ::close(slave);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  slave_name_ = name;
}

PseudoTerminal::~PseudoTerminal() { hang_up(); }

bool PseudoTerminal::write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    // An interrupted write is retried, and a write of zero bytes counts as failure so the loop
    // cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string PseudoTerminal::read_available() const {
  std::string out;
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    // With a zero timeout poll returns at once. The loop ends when nothing is waiting, on a poll
    // error, or on a hang-up with no data left.
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return out;
    char buf[256];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

void PseudoTerminal::hang_up() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

}  // namespace harnwick
