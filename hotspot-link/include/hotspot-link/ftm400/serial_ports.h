// The machine's serial ports as the set-up dialog lists them: a name and a short description
// that helps the operator recognise the radio's data cable.
#pragma once

#include <string>
#include <vector>

#include "platform/serial_port.h"

namespace harnwick {

class JsonWriter;

struct SerialPortEntry {
  std::string name;
  std::string description;  // may be empty

  bool operator==(const SerialPortEntry&) const = default;
};

// A USB port's product text, else its manufacturer text (each used as it stands, even empty),
// else "USB serial"; "Built-in" for a PCI (built-in) port, "Bluetooth", and an empty text for a
// port of unknown type.
std::string describe_serial_ports(const SerialPortInfo& port);

// One entry per port, in the order given; nothing is filtered, sorted or merged.
std::vector<SerialPortEntry> serial_port_entries(const std::vector<SerialPortInfo>& ports);

// The entries of the system's listing (list_serial_ports); an empty list when it fails.
std::vector<SerialPortEntry> system_serial_port_entries();

// Compact JSON writer of one entry: {"name":...,"description":...}.
void write_serial_port_entry(JsonWriter& w, const SerialPortEntry& e);

}  // namespace harnwick
