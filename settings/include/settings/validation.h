// The checks a record must pass before it is stored from the page, and the removals by id.
// Each check returns nothing when the record passes, else the first failure as a sentence.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wording.h"
#include "settings/records.h"

namespace harnwick {

inline constexpr std::string_view kHotspotNameMessage = "Give the hotspot a name.";
inline constexpr std::string_view kHotspotHostMessage =
    "The address must be an IP address or host name, such as 192.168.1.50 or pi-star.local.";
inline constexpr std::string_view kHotspotUserMessage =
    "The user name can only use letters, numbers, dots, dashes and underscores.";
inline constexpr std::string_view kHotspotPortMessage = "The port must be 1 to 65535.";
inline constexpr std::string_view kRadioNameMessage = "Give the radio a name.";
inline constexpr std::string_view kUdpPortMessage = "Use a UDP port from 1024 to 65535 (the usual is 2237).";
inline constexpr std::string_view kOmnirigRigMessage = "OmniRig has two rigs: choose 1 or 2.";
inline constexpr std::string_view kUdpHostMessage =
    "The address must be an IPv4 address such as 127.0.0.1, 0.0.0.0 or 192.168.1.20.";
inline constexpr std::string_view kFtmPortMessage = kSerialPortChoiceMessage;
inline constexpr std::string_view kFtmBaudMessage =
    "Use a standard speed: 4800, 9600, 19200, 38400, 57600 or 115200.";
inline constexpr std::string_view kMeshHostEmptyMessage = "Enter the radio's address, for example 192.168.1.60.";
inline constexpr std::string_view kMeshHostMessage = "The address must be like 192.168.1.60 or a plain host name.";
inline constexpr std::string_view kMeshPortMessage = "Use a TCP port from 1 to 65535 (the usual is 5000).";

// name (trimmed) not empty; host 1..253 bytes of [A-Za-z0-9._:-] not starting with '-';
// user 1..32 bytes of [A-Za-z0-9._-] not starting with '-'; port absent or 1..65535.
// The host and user are checked as they stand (the core trims them before).
std::optional<std::string> validate_hotspot(const HotspotConfig& h);
// True when the text holds a character outside ASCII letters, digits, '.', '-' and '_'.
bool has_bad_user_char(std::string_view user);
// name (trimmed) not empty; a UDP source's port 1024..65535; an OmniRig source's rig 1 or 2.
std::optional<std::string> validate_radio(const RadioConfig& r);
// host (trimmed) a dotted IPv4 address without leading zeros; port 1024..65535.
std::optional<std::string> validate_udp(const UdpConfig& u);
// port (trimmed) 1..64 bytes without control characters; baud one of the standard speeds.
std::optional<std::string> validate_ftm400(const FtmConfig& f);
// host (trimmed) not empty, under 254 bytes, a dotted IPv4 address or only ASCII letters, digits,
// '-' and '.' not starting with '-'; port not 0.
std::optional<std::string> validate_meshcore(const MeshConfig& m);

// True when the text is exactly four dotted decimal numbers 0..255 ("0" but not "01").
bool is_dotted_ipv4(std::string_view s);

// Remove every entry whose id equals `id` byte for byte, keeping the others in order.
void retain_other_hotspots(std::vector<HotspotConfig>& list, std::string_view id);
void retain_other_radios(std::vector<RadioConfig>& list, std::string_view id);

}  // namespace harnwick
