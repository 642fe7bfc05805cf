/*
 * Turns the platform's serial port list into name-and-description entries and writes each entry as
 * a small JSON object. A USB port is described by its product name, else its manufacturer, else
 * "USB serial".
 */
#include "hotspot-link/ftm400/serial_ports.h"

#include "common/json_writer.h"

namespace harnwick {

std::string describe_serial_ports(const SerialPortInfo& port) {
  switch (port.type) {
    case SerialPortType::usb:
      if (port.product) return *port.product;
      if (port.manufacturer) return *port.manufacturer;
      return "USB serial";
    case SerialPortType::pci: return "Built-in";
    case SerialPortType::bluetooth: return "Bluetooth";
    case SerialPortType::unknown: return "";
  }
  // Reached only for a type value outside the listed cases.
  return "";
}

std::vector<SerialPortEntry> serial_port_entries(const std::vector<SerialPortInfo>& ports) {
  std::vector<SerialPortEntry> out;
  out.reserve(ports.size());
  for (const SerialPortInfo& p : ports) out.push_back(SerialPortEntry{p.name, describe_serial_ports(p)});
  return out;
}

std::vector<SerialPortEntry> system_serial_port_entries() {
  Result<std::vector<SerialPortInfo>> listed = list_serial_ports();
  // A listing failure returns an empty list, which looks the same as having no ports.
  if (!listed.ok()) return {};
  return serial_port_entries(listed.value());
}

void write_serial_port_entry(JsonWriter& w, const SerialPortEntry& e) {
  w.begin_object();
  w.key("name").string(e.name);
  w.key("description").string(e.description);
  w.end_object();
}

}  // namespace harnwick
