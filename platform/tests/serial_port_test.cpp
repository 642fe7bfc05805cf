#include "platform/serial_port.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "test_files.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;
using Status = SerialPort::ReadStatus;

// A pseudo-terminal whose slave end is opened by name, as a real port would be; the test writes
// into the master end.
struct Pty {
  Pty() {
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    ::close(slave);
    slave_name = name;
  }
  ~Pty() { close_master(); }
  void write(const std::string& bytes) const { ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void close_master() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  int master = -1;
  std::string slave_name;
};

std::unique_ptr<SerialPort> open_port(const std::string& name, std::uint32_t baud = 9600) {
  auto r = SerialPort::open(name, baud);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(r).value() : nullptr;
}

std::string read_text(SerialPort& port, Status expected = Status::data) {
  char buf[1024];
  auto r = port.read(buf, sizeof buf, 10s);
  EXPECT_EQ(r.status, expected) << r.error;
  return std::string(buf, r.bytes);
}

TEST(SerialPort, OpensAPseudoTerminalRawEightNoneOneAtTheGivenSpeed) {
  Pty pty;
  ASSERT_FALSE(pty.slave_name.empty());
  auto port = open_port(pty.slave_name, 4800);
  ASSERT_TRUE(port);
  termios tio{};
  ASSERT_EQ(::tcgetattr(pty.master, &tio), 0);
  EXPECT_EQ(::cfgetispeed(&tio), speed_t(B4800));
  EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
  EXPECT_NE(tio.c_cflag & CLOCAL, tcflag_t(0));
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), tcflag_t(0));
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), tcflag_t(0));
}

TEST(SerialPort, ReadsBytesAsTheyComeAndSilenceIsATimeOutNotAClose) {
  Pty pty;
  auto port = open_port(pty.slave_name);
  ASSERT_TRUE(port);
  pty.write("$GPGGA,1\r\n");
  EXPECT_EQ(read_text(*port), "$GPGGA,1\r\n");  // raw: CR kept, nothing translated

  char buf[16];
  auto quiet = port->read(buf, sizeof buf, 60ms, nullptr, 20ms);
  EXPECT_EQ(quiet.status, Status::timeout);
  EXPECT_EQ(quiet.bytes, 0u);

  pty.write("more");
  EXPECT_EQ(read_text(*port), "more");
}

TEST(SerialPort, AHangUpIsAClosedPortAfterTheLastBytes) {
  Pty pty;
  auto port = open_port(pty.slave_name);
  ASSERT_TRUE(port);
  pty.write("tail");
  EXPECT_EQ(read_text(*port), "tail");
  pty.close_master();
  EXPECT_EQ(read_text(*port, Status::closed), "");
}

TEST(SerialPort, ACancelEndsAWaitingRead) {
  Pty pty;
  auto port = open_port(pty.slave_name);
  ASSERT_TRUE(port);
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(50ms);
    cancel.store(true);
  });
  char buf[16];
  // An hour-long read: only the cancel can end it.
  auto r = port->read(buf, sizeof buf, std::chrono::hours(1), &cancel);
  canceller.join();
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
