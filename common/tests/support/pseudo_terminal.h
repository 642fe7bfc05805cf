// A pseudo-terminal for serial-port tests: the code under test opens the slave end by its name,
// as it would a real port; the test writes into the master end and can hang it up.
#pragma once

#include <string>
#include <string_view>

namespace harnwick {

class PseudoTerminal {
 public:
  // Opens a new pair and closes the slave end again (only its name is handed out). Throws
  // std::system_error when the system has no pseudo-terminal to give.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The slave end's device name, such as /dev/pts/3.
  const std::string& slave_name() const { return slave_name_; }
  int master_fd() const { return master_; }

  // Writes all of `bytes` into the master end; false when that fails.
  bool write(std::string_view bytes) const;
  // Bytes waiting to be read at the master end (what the other side wrote), without blocking.
  std::string read_available() const;
  // Closes the master end: the slave end sees a hang-up.
  void hang_up();

 private:
  int master_ = -1;
  std::string slave_name_;
};

}  // namespace harnwick
