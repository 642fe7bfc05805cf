/*
 * Tests serial_port_entries, which maps each SerialPortInfo to a name and a description chosen by
 * port type, keeping input order and duplicates. It also checks that system_serial_port_entries
 * matches list_serial_ports and how an entry is written as JSON.
 */
#include "hotspot-link/ftm400/serial_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json_writer.h"

namespace harnwick {
namespace {

// Vendor, product id and serial number are fixed, so only the name and the two optional texts vary
// between cases.
SerialPortInfo usb(std::string name, std::optional<std::string> manufacturer, std::optional<std::string> product) {
  SerialPortInfo p;
  p.name = std::move(name);
  p.type = SerialPortType::usb;
  p.usb_vid = 0x0403;
  p.usb_pid = 0x6001;
  p.serial_number = "A12345";
  p.manufacturer = std::move(manufacturer);
  p.product = std::move(product);
  return p;
}

// A port with no USB details, for the non-USB types.
SerialPortInfo plain(std::string name, SerialPortType type) {
  SerialPortInfo p;
  p.name = std::move(name);
  p.type = type;
  return p;
}

// A USB port is described by its product text when present, even if empty, otherwise by its
// manufacturer, otherwise "USB serial". PCI gives "Built-in", Bluetooth gives "Bluetooth" and
// unknown gives an empty text.
TEST(SerialPortEntries, DescriptionsByTypeInTheListedOrder) {
  const std::vector<SerialPortInfo> ports = {
      usb("/dev/ttyUSB0", "FTDI", "FT232R USB UART (COM5)"),
      usb("/dev/ttyUSB1", "Prolific", std::nullopt),
      usb("/dev/ttyUSB2", std::nullopt, std::nullopt),
      usb("/dev/ttyUSB3", "Maker", ""),  // an empty product text is used as it is
      usb("/dev/ttyUSB4", "", std::nullopt),
      plain("/dev/ttyS0", SerialPortType::pci),
      plain("/dev/rfcomm0", SerialPortType::bluetooth),
      plain("/dev/ttyX9", SerialPortType::unknown),
      plain("/dev/ttyS1", SerialPortType::pci),  // same description as ttyS0: both stay, in order
  };
  const std::vector<SerialPortEntry> expected = {
      {"/dev/ttyUSB0", "FT232R USB UART (COM5)"},
      {"/dev/ttyUSB1", "Prolific"},
      {"/dev/ttyUSB2", "USB serial"},
      {"/dev/ttyUSB3", ""},
      {"/dev/ttyUSB4", ""},
      {"/dev/ttyS0", "Built-in"},
      {"/dev/rfcomm0", "Bluetooth"},
      {"/dev/ttyX9", ""},
      {"/dev/ttyS1", "Built-in"},
  };
  EXPECT_EQ(serial_port_entries(ports), expected);
  EXPECT_TRUE(serial_port_entries({}).empty());
}

TEST(SerialPortEntries, TheSystemsListingAndTheJsonForm) {
  // Whatever this machine has (possibly nothing), each port is listed under its own name.
  const Result<std::vector<SerialPortInfo>> listed = list_serial_ports();
  ASSERT_TRUE(listed.ok()) << listed.error();
  const std::vector<SerialPortEntry> entries = system_serial_port_entries();
  // The entries must match the listing one to one and in the same order.
  ASSERT_EQ(entries.size(), listed.value().size());
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].name, listed.value()[i].name);

  JsonWriter w;
  // Members come as name then description, and quotes inside the text are escaped.
  write_serial_port_entry(w, SerialPortEntry{"COM3", "USB \"serial\""});
  EXPECT_EQ(w.str(), "{\"name\":\"COM3\",\"description\":\"USB \\\"serial\\\"\"}");
}

}  // namespace
}  // namespace harnwick
