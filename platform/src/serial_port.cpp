/*
 * Opens a serial device read-only in raw 8N1 mode at one of a fixed table of speeds, reads from it
 * against a deadline that another thread can cut short, and lists the ports libserialport finds.
 * open owns the descriptor from the moment it exists, so each later failure closes it through the
 * destructor. read polls in short slices so that a cancel flag is noticed between them, and turns
 * what poll and read report into data, closed, an empty result for cancel or timeout, or an error.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <libserialport.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/system_error.h"

namespace harnwick {

namespace {

struct SpeedRow {
  std::uint32_t baud;
  speed_t code;
};

// Only speeds with a termios B-constant are accepted; any other baud rate is refused rather than
// rounded.
constexpr SpeedRow kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

std::optional<speed_t> speed_code(std::uint32_t baud) {
  for (const SpeedRow& row : kSpeeds) {
    if (row.baud == baud) return row.code;
  }
  return std::nullopt;
}

std::optional<std::string> copy_text(const char* s) {
  if (s == nullptr) return std::nullopt;
  return std::string(s);
}

}  // namespace

Result<std::unique_ptr<SerialPort>> SerialPort::open(const std::string& name, std::uint32_t baud) {
  const std::optional<speed_t> speed = speed_code(baud);
  if (!speed) return Error{"unsupported speed " + std::to_string(baud)};
  // A NUL inside the name would cut the C string short and open a different device, so it is
  // refused as not found.
  if (name.empty() || name.find('\0') != std::string::npos) return Error{system_error_text(ENOENT)};

  // Non-blocking so the open cannot wait on the line's modem signals, and no controlling terminal
  // is taken; the descriptor stays non-blocking, which read relies on.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Error{system_error_text(errno)};
  // Owned from here on: each early return below closes fd through the destructor.
  std::unique_ptr<SerialPort> port(new SerialPort(fd));

  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return Error{system_error_text(errno)};
  ::cfmakeraw(&tio);
  // Eight data bits, no parity, one stop bit and no hardware flow control; CLOCAL ignores modem
  // lines and CREAD turns the receiver on.
  tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  // No software flow control, so XON and XOFF bytes arrive as data.
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With VMIN and VTIME at 0 a read returns at once with whatever is there; all waiting is done by
  // poll.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0) return Error{system_error_text(errno)};
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return Error{system_error_text(errno)};
  return port;
}

SerialPort::~SerialPort() {
  if (fd_ >= 0) ::close(fd_);
}

SerialPort::ReadResult SerialPort::read(char* buffer, std::size_t size, std::chrono::milliseconds timeout,
                                        const std::atomic<bool>* cancel, std::chrono::milliseconds slice) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  // A zero or negative slice would make every poll return at once, so it is at least 1 ms.
  slice = std::max(slice, std::chrono::milliseconds(1));
  for (;;) {
    // Checked before each wait, so a cancel is seen within one slice; cancel and timeout both give
    // the default result.
    if (cancel != nullptr && cancel->load()) return {};
    // Rounded up, so a deadline 0.3 ms away still waits 1 ms instead of counting as already
    // passed.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= std::chrono::milliseconds::zero()) return {};
    pollfd p{fd_, POLLIN, 0};
    // Example: a 5000 ms timeout with a 100 ms slice waits at most 100 ms at a time, checking
    // cancel and the deadline between waits.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min(left, slice).count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return {ReadStatus::error, 0, system_error_text(errno)};
    }
    if (ready == 0) continue;
    if (p.revents & POLLNVAL) return {ReadStatus::error, 0, system_error_text(EBADF)};
    const ssize_t n = ::read(fd_, buffer, size);
    if (n > 0) return {ReadStatus::data, static_cast<std::size_t>(n), {}};
    // poll said the port was readable (or hung up) and there is nothing: the stream ended.
    if (n == 0) return {ReadStatus::closed, 0, {}};
    const int err = errno;
    // A failed read on a port that has hung up counts as the end of the stream, not as an error.
    if (p.revents & POLLHUP) return {ReadStatus::closed, 0, {}};
    // No data despite readiness is retried, unless poll also flagged an error condition, which
    // would make every poll return at once, so that case becomes EIO.
    if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) {
      if (p.revents & POLLERR) return {ReadStatus::error, 0, system_error_text(EIO)};
      continue;
    }
    return {ReadStatus::error, 0, system_error_text(err)};
  }
}

Result<std::vector<SerialPortInfo>> list_serial_ports() {
  sp_port** ports = nullptr;
  // The library's message is copied before it is freed; when there is none, a fixed text is used.
  if (sp_list_ports(&ports) != SP_OK) {
    char* message = sp_last_error_message();
    std::string text = message != nullptr ? message : "the serial ports could not be listed";
    sp_free_error_message(message);
    return Error{std::move(text)};
  }
  std::vector<SerialPortInfo> out;
  // The list ends with a null entry; a null list yields no ports.
  for (sp_port** p = ports; p != nullptr && *p != nullptr; ++p) {
    SerialPortInfo info;
    if (const char* name = sp_get_port_name(*p)) info.name = name;
    switch (sp_get_port_transport(*p)) {
      case SP_TRANSPORT_NATIVE: info.type = SerialPortType::pci; break;
      case SP_TRANSPORT_BLUETOOTH: info.type = SerialPortType::bluetooth; break;
      case SP_TRANSPORT_USB: {
        info.type = SerialPortType::usb;
        int vid = 0;
        int pid = 0;
        // The USB ids are set only when the library reports them; otherwise they keep whatever
        // SerialPortInfo starts with.
        if (sp_get_port_usb_vid_pid(*p, &vid, &pid) == SP_OK) {
          info.usb_vid = static_cast<std::uint16_t>(vid);
          info.usb_pid = static_cast<std::uint16_t>(pid);
        }
        // copy_text keeps an absent string apart from an empty one.
        info.serial_number = copy_text(sp_get_port_usb_serial(*p));
        info.manufacturer = copy_text(sp_get_port_usb_manufacturer(*p));
        info.product = copy_text(sp_get_port_usb_product(*p));
        break;
      }
      default: info.type = SerialPortType::unknown; break;
    }
    out.push_back(std::move(info));
  }
  // Freed only after each port's name and texts have been copied into out.
  sp_free_port_list(ports);
  return out;
}

}  // namespace harnwick
