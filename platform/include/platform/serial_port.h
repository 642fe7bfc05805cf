// Serial ports: reading one (termios and poll, so a pseudo-terminal works as well as a USB or
// built-in port) and listing the machine's ports (libserialport).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace harnwick {

// An open serial port, for reading only: nothing is ever written to it. Not thread-safe: one
// thread reads; the port is closed when the object is destroyed.
class SerialPort {
 public:
  // Opens the port named `name` (a device path such as /dev/ttyUSB0, used as given) with `baud`,
  // 8 data bits, no parity, 1 stop bit, no flow control, raw input, the modem lines ignored.
  // The Error holds the system's description ("No such file or directory", "Inappropriate
  // ioctl for device" for something that is not a terminal, "unsupported speed 1234").
  static Result<std::unique_ptr<SerialPort>> open(const std::string& name, std::uint32_t baud);

  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  enum class ReadStatus {
    data,     // `bytes` bytes were read
    timeout,  // nothing arrived within the time-out (or `cancel` was found set): not a failure
    closed,   // the other end hung up or the stream ended
    error,    // a read error; `error` holds its description
  };
  struct ReadResult {
    ReadStatus status = ReadStatus::timeout;
    std::size_t bytes = 0;
    std::string error;
  };

  // Reads up to `size` bytes, waiting at most `timeout` for the first. The wait is cut into
  // slices of at most `slice`, and `cancel` (when given) is tested before every slice, so a stop
  // is noticed within one slice. Only a hang-up, an error condition or an end of stream counts
  // as closed; silence is a time-out.
  ReadResult read(char* buffer, std::size_t size, std::chrono::milliseconds timeout,
                  const std::atomic<bool>* cancel = nullptr,
                  std::chrono::milliseconds slice = std::chrono::milliseconds(25));

 private:
  explicit SerialPort(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// How a listed port is attached.
enum class SerialPortType { usb, pci, bluetooth, unknown };

// One port as the system lists it. The USB fields are filled only for a USB port.
struct SerialPortInfo {
  std::string name;
  SerialPortType type = SerialPortType::unknown;
  std::uint16_t usb_vid = 0;
  std::uint16_t usb_pid = 0;
  std::optional<std::string> serial_number;
  std::optional<std::string> manufacturer;
  std::optional<std::string> product;

  bool operator==(const SerialPortInfo&) const = default;
};

// The machine's serial ports in the order libserialport gives them. Its native (built-in) type
// is reported as `pci`. Fails with the library's description when it cannot list them.
Result<std::vector<SerialPortInfo>> list_serial_ports();

}  // namespace harnwick
