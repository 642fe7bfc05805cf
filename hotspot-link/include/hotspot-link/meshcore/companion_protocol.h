// The MeshCore companion protocol over TCP: the frames in both directions, the commands we send
// and the decoding of the radio's responses and pushes into CompanionEvent values.
// Stateless; every function may be called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.h"

namespace harnwick {

class TcpSocket;

// The first six bytes of a public key: how a contact and a direct message's sender are told apart.
using KeyPrefix = std::array<std::uint8_t, 6>;

// The radio's own node.
struct MeshSelfInfo {
  std::string name;
  double radio_freq_mhz = 0.0;
  double bandwidth_khz = 0.0;
  std::uint8_t spreading_factor = 0;

  bool operator==(const MeshSelfInfo&) const = default;
};

// One entry of the radio's contact list.
struct MeshContact {
  std::string name;
  std::uint32_t last_advert = 0;  // Unix seconds as the radio reports them; 0: none
  KeyPrefix public_key_prefix{};
  std::uint8_t contact_type = 0;  // 1 companion, 2 repeater, 3 room, 4 sensor; others kept as they are

  bool operator==(const MeshContact&) const = default;
};

// The meaning of one frame from the radio.
struct CompanionEvent {
  struct SelfInfo { MeshSelfInfo info; bool operator==(const SelfInfo&) const = default; };
  struct ContactsStart { bool operator==(const ContactsStart&) const = default; };
  struct Contact { MeshContact contact; bool operator==(const Contact&) const = default; };
  struct ContactsEnd { bool operator==(const ContactsEnd&) const = default; };
  struct Battery { std::uint16_t millivolts = 0; bool operator==(const Battery&) const = default; };
  // A received text message: exactly one of channel (channel messages) and sender (direct ones)
  // is set by the decoder.
  struct Message {
    std::string text;
    std::optional<float> snr_db;
    std::uint32_t sender_timestamp = 0;  // the sender's Unix seconds
    std::optional<std::uint8_t> channel;
    std::optional<KeyPrefix> sender;
    bool operator==(const Message&) const = default;
  };
  struct NoMoreMessages { bool operator==(const NoMoreMessages&) const = default; };
  struct MessagesWaiting { bool operator==(const MessagesWaiting&) const = default; };
  struct Advert { bool operator==(const Advert&) const = default; };
  struct Other { std::uint8_t code = 0; bool operator==(const Other&) const = default; };

  std::variant<SelfInfo, ContactsStart, Contact, ContactsEnd, Battery, Message, NoMoreMessages, MessagesWaiting,
               Advert, Other>
      value;

  bool operator==(const CompanionEvent&) const = default;
};

// Frame markers and the largest payload accepted from the radio.
inline constexpr std::uint8_t kToRadioMarker = 0x3C;
inline constexpr std::uint8_t kFromRadioMarker = 0x3E;
inline constexpr std::size_t kMaxRadioPayload = 4096;

// The name we give the radio when we start as its companion app.
inline constexpr std::string_view kCompanionAppName = "Harnwick";

// The payloads of the only commands we send.
std::string app_start_command();       // 0x01 0x03, six zero bytes, "Harnwick"
std::string device_query_command();    // 0x16 0x03
std::string get_contacts_command();    // 0x04
std::string get_battery_command();     // 0x14
std::string sync_next_message_command();  // 0x0A: takes the next waiting message off the radio

// The whole frame for `payload` (shorter than 65536 bytes): 0x3C, its length as unsigned 16-bit
// little-endian, the payload.
std::string companion_frame(std::string_view payload);

// Writes companion_frame(payload) with one send-all call; a failure gives
// "Lost the radio: {error}" with the system's text.
Status send_companion_frame(TcpSocket& socket, std::string_view payload);

// Takes the payload of the next complete frame from the radio off the front of `buffer`, with
// any junk before it; nothing while no complete frame is buffered. Bytes that cannot begin a
// frame are dropped at once (everything before the first 0x3E, the whole buffer when it holds
// none), so a buffer that the caller feeds and drains never holds more than one partial frame.
// A length of 0 or above 4096 costs only its 0x3E byte.
std::optional<std::string> next_companion_frame(std::string& buffer);

// The event of one payload; nothing for an empty payload or one too short for its code.
std::optional<CompanionEvent> decode_companion_frame(std::string_view payload);

// The text of a fixed-size field: the bytes before the first NUL (all of them without one),
// lossy UTF-8, trimmed of white space.
std::string fixed_text_field(std::string_view field);

}  // namespace harnwick
