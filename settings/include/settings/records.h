// The stored configuration records: what the operator configures, as held in settings.json.
// Plain values with value semantics; members stand in the order of their JSON keys.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"

namespace harnwick {

class JsonValue;  // common/json_value.h

// The Pi user of a hotspot record that names none.
inline constexpr std::string_view kDefaultHotspotUser = "pi-star";

// One Pi-Star or WPSD hotspot watched over SSH.
struct HotspotConfig {
  std::string id;                            // required
  std::string name;                          // required
  std::string host;                          // required
  std::string user{kDefaultHotspotUser};     // default "pi-star"
  std::optional<std::uint16_t> port;         // none: the SSH client's own default
  bool enabled = true;

  bool operator==(const HotspotConfig&) const = default;

  // Decodes the record sent by the page as a command argument (no position suffix on errors).
  static Result<HotspotConfig> from_value(const JsonValue& v);
};

// The two variants of RadioSourceConfig (also reachable as RadioSourceConfig::Omnirig / ::Udp).
struct OmnirigSource {
  std::uint8_t rig = 0;  // required in JSON; the OmniRig rig number
  bool operator==(const OmnirigSource&) const = default;
};
struct UdpSource {
  std::uint16_t port = 0;  // required in JSON; local UDP port of the WSJT-X-style status
  bool operator==(const UdpSource&) const = default;
};

// Where a radio is read from: exactly one of two variants, tagged by "kind" in JSON.
struct RadioSourceConfig {
  using Omnirig = OmnirigSource;
  using Udp = UdpSource;

  std::variant<Omnirig, Udp> value;

  static RadioSourceConfig omnirig(std::uint8_t rig) { return RadioSourceConfig{Omnirig{rig}}; }
  static RadioSourceConfig udp(std::uint16_t port) { return RadioSourceConfig{Udp{port}}; }
  bool is_omnirig() const { return std::holds_alternative<Omnirig>(value); }
  bool is_udp() const { return std::holds_alternative<Udp>(value); }
  // "omnirig" or "udp": the value of "kind".
  std::string_view kind_text() const { return is_omnirig() ? "omnirig" : "udp"; }

  bool operator==(const RadioSourceConfig&) const = default;
};

// One transceiver.
struct RadioConfig {
  std::string id;            // default "" (none assigned yet)
  std::string name;          // required
  RadioSourceConfig source;  // required
  bool enabled = true;

  bool operator==(const RadioConfig&) const = default;

  // Decodes the record sent by the page as a command argument (no position suffix on errors).
  static Result<RadioConfig> from_value(const JsonValue& v);
};

// The decode listener.
struct UdpConfig {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // required in JSON
  bool operator==(const UdpConfig&) const = default;
};

// The QRZ XML service login.
struct QrzCreds {
  std::string username;  // required
  std::string password;  // required
  bool operator==(const QrzCreds&) const = default;
};

// The MeshCore companion radio on the local network.
struct MeshConfig {
  std::string host;  // required
  std::uint16_t port = 5000;
  bool read_messages = true;  // JSON key "read_messages"
  bool operator==(const MeshConfig&) const = default;
};

// The FTM-400's serial output.
struct FtmConfig {
  std::string port;  // required: the COM port's name
  std::uint32_t baud = 9600;
  bool operator==(const FtmConfig&) const = default;
};

struct SettingsLoad;

// Everything the back end is configured with. A default-constructed Settings is the default
// Settings of the first start.
struct Settings {
  std::optional<std::string> key_path;  // JSON "keyPath"
  bool demo = false;
  std::vector<HotspotConfig> hotspots;
  std::vector<RadioConfig> radios;
  std::optional<QrzCreds> qrz;
  std::optional<UdpConfig> udp;
  std::optional<MeshConfig> meshcore;
  std::optional<FtmConfig> ftm400;
  std::optional<std::string> callsign;

  bool operator==(const Settings&) const = default;

  // Reads settings.json at `path`; never fails and never waits. A missing file is created with the
  // defaults; any other fault (also a path that is no regular file, or one longer than
  // kSettingsFileLimit) gives the defaults and a notice for the operator, the file untouched.
  static SettingsLoad load(const std::filesystem::path& path);
  // Writes the whole file (pretty layout), creating missing folders. Follows links only to a
  // regular file or to nothing; anything else fails with nothing changed. Returns the I/O error.
  Status save(const std::filesystem::path& path) const;
  // A deep copy.
  Settings clone() const;
};

// The result of Settings::load: the settings to use and the notice to show, if any.
struct SettingsLoad {
  Settings settings;
  std::optional<std::string> notice;
  // Set when a file was there but could not be used, so that the defaults stand in for it: the
  // start of the notice ("Could not read settings.json: ..."). The first save keeps that file
  // beside the new one first (keep_unusable_settings_file, kept_file_notice).
  std::optional<std::string> unusable;
};

}  // namespace harnwick
