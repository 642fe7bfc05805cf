/*
 * Tests SerialPort against a pseudo terminal: the port opens the slave side, the test writes
 * through the master, and reads report data, timeout or closed. The tests cover the raw 8N1 line
 * settings, silence versus hang-up, ending a wait through a cancel flag, open errors with the
 * system's text, and listing this machine's ports.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "pseudo_terminal.h"
#include "test_files.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;
using Status = SerialPort::ReadStatus;

// On failure this records the error and returns null, so the caller's ASSERT_TRUE(port) ends the
// test.
std::unique_ptr<SerialPort> open_port(const std::string& name, std::uint32_t baud = 9600) {
  auto r = SerialPort::open(name, baud);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(r).value() : nullptr;
}

// This waits up to 10 seconds for up to 1024 bytes and returns only the bytes read, whatever the
// status.
std::string read_text(SerialPort& port, Status expected = Status::data) {
  char buf[1024];
  auto r = port.read(buf, sizeof buf, 10s);
  EXPECT_EQ(r.status, expected) << r.error;
  return std::string(buf, r.bytes);
}

TEST(SerialPort, OpensAPseudoTerminalRawEightNoneOneAtTheGivenSpeed) {
  PseudoTerminal pty;
  auto port = open_port(pty.slave_name(), 4800);
  ASSERT_TRUE(port);
  termios tio{};
  // The settings the port put on the pair are read back through the master side.
  ASSERT_EQ(::tcgetattr(pty.master_fd(), &tio), 0);
  EXPECT_EQ(::cfgetispeed(&tio), speed_t(B4800));
  EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
  // These checks require no parity, one stop bit and no hardware flow control, while CLOCAL makes
  // the port ignore modem lines.
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
  EXPECT_NE(tio.c_cflag & CLOCAL, tcflag_t(0));
  // No software flow control, no CR to NL translation, no line buffering and no echo, so bytes
  // arrive exactly as written.
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), tcflag_t(0));
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), tcflag_t(0));
}

TEST(SerialPort, ReadsBytesAsTheyComeAndSilenceIsATimeOutNotAClose) {
  PseudoTerminal pty;
  auto port = open_port(pty.slave_name());
  ASSERT_TRUE(port);
  ASSERT_TRUE(pty.write("$GPGGA,1\r\n"));
  EXPECT_EQ(read_text(*port), "$GPGGA,1\r\n");  // raw: CR kept, nothing translated

  char buf[16];
  // With nothing written, the 60 ms wait must end as a timeout with zero bytes, not as a closed
  // port.
  auto quiet = port->read(buf, sizeof buf, 60ms, nullptr, 20ms);
  EXPECT_EQ(quiet.status, Status::timeout);
  EXPECT_EQ(quiet.bytes, 0u);

  ASSERT_TRUE(pty.write("more"));
  EXPECT_EQ(read_text(*port), "more");
}

TEST(SerialPort, AHangUpIsAClosedPortAfterTheLastBytes) {
  PseudoTerminal pty;
  auto port = open_port(pty.slave_name());
  ASSERT_TRUE(port);
  ASSERT_TRUE(pty.write("tail"));
  EXPECT_EQ(read_text(*port), "tail");
  // The bytes are already drained, so after the hang-up the next read reports closed with nothing
  // in it.
  pty.hang_up();
  EXPECT_EQ(read_text(*port, Status::closed), "");
}

TEST(SerialPort, ACancelEndsAWaitingRead) {
  PseudoTerminal pty;
  auto port = open_port(pty.slave_name());
  ASSERT_TRUE(port);
  std::atomic<bool> cancel{false};
  // No data ever arrives, so the read can only end by seeing the flag set 50 ms later.
  std::thread canceller([&] {
    std::this_thread::sleep_for(50ms);
    cancel.store(true);
  });
  char buf[16];
  // An hour-long read: only the cancel can end it.
  auto r = port->read(buf, sizeof buf, std::chrono::hours(1), &cancel);
  canceller.join();
  // A cancel is reported with the timeout status; there is no status of its own for it.
  EXPECT_EQ(r.status, Status::timeout);
}

TEST(SerialPort, OpenFailuresCarryTheSystemsDescription) {
  TempDir dir;
  const std::string plain = (dir.path() / "not-a-port").string();
  write_file(plain, "x");
  struct Case {
    std::string name;
    std::uint32_t baud;
    std::string error;
  };
  // An empty name fails like a missing file. A regular file opens but fails the terminal call, and
  // 14400 is refused with its own text.
  const Case cases[] = {
      {"/dev/ttyNOSUCHPORT", 9600, "No such file or directory"},
      {"", 9600, "No such file or directory"},
      {plain, 9600, "Inappropriate ioctl for device"},
      {plain, 14400, "unsupported speed 14400"},
  };
  for (const Case& c : cases) {
    auto r = SerialPort::open(c.name, c.baud);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
}

TEST(SerialPort, ListingThePortsOfThisMachineWorks) {
  // This must succeed even where no port exists. Product, manufacturer and serial number appear
  // only for USB ports.
  auto ports = list_serial_ports();
  ASSERT_TRUE(ports.ok()) << ports.error();
  for (const SerialPortInfo& p : ports.value()) {
    EXPECT_FALSE(p.name.empty());
    if (p.type != SerialPortType::usb) {
      EXPECT_FALSE(p.product || p.manufacturer || p.serial_number) << p.name;
    }
  }
}

}  // namespace
}  // namespace harnwick
