/*
 * Builds and parses the framed byte protocol spoken with a radio companion over TCP. Outgoing
 * payloads come from the small command builders and are wrapped by companion_frame in a marker
 * plus a 16-bit length. Incoming bytes collect in a caller-owned buffer, which
 * next_companion_frame cuts into payloads. decode_companion_frame then turns each payload into a
 * CompanionEvent chosen by its first byte. Multi-byte numbers are read low byte first, and each
 * decoder checks the payload length before reading at fixed offsets.
 */
#include "hotspot-link/meshcore/companion_protocol.h"

#include <algorithm>
#include <cstring>

#include "common/text.h"
#include "common/utf8.h"
#include "platform/tcp_socket.h"

namespace harnwick {

namespace {

std::uint8_t u8_at(std::string_view p, std::size_t at) { return static_cast<std::uint8_t>(p[at]); }

std::uint16_t u16_at(std::string_view p, std::size_t at) {
  // Little-endian: bytes 0x34 then 0x12 give 0x1234.
  return static_cast<std::uint16_t>(u8_at(p, at) | (u8_at(p, at + 1) << 8));
}

std::uint32_t u32_at(std::string_view p, std::size_t at) {
  return static_cast<std::uint32_t>(u8_at(p, at)) | (static_cast<std::uint32_t>(u8_at(p, at + 1)) << 8) |
         (static_cast<std::uint32_t>(u8_at(p, at + 2)) << 16) | (static_cast<std::uint32_t>(u8_at(p, at + 3)) << 24);
}

KeyPrefix prefix_at(std::string_view p, std::size_t at) {
  KeyPrefix k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = u8_at(p, at + i);
  return k;
}

float snr_at(std::string_view p, std::size_t at) {
  // The byte is a signed count of quarter decibels: 0xF6 is -10, so -2.5 dB.
  return static_cast<float>(static_cast<std::int8_t>(u8_at(p, at))) * 0.25f;
}

std::string message_text(std::string_view p, std::size_t from) {
  return std::string(trim(utf8_lossy(p.substr(from))));
}

// Text type 2 (signed plain text) carries four bytes of signature prefix before the text.
constexpr std::uint8_t kSignedText = 2;

// Direct message: prefix, text type and timestamp at the given offsets, text after them.
std::optional<CompanionEvent> direct_message(std::string_view p, std::size_t prefix_at_offset, std::size_t type_at,
                                             std::optional<float> snr) {
  // After the prefix comes a text-type byte, a four-byte timestamp, then text. For frame 0x07
  // (type at 8) the timestamp is bytes 9 to 12 and the text starts at 13, or at 17 when signed.
  const std::size_t ts_at = type_at + 1;
  std::size_t text_at = ts_at + 4;
  if (p.size() < text_at) return std::nullopt;
  if (u8_at(p, type_at) == kSignedText) {
    text_at += 4;
    if (p.size() < text_at) return std::nullopt;
  }
  CompanionEvent::Message m;
  m.text = message_text(p, text_at);
  m.snr_db = snr;
  m.sender_timestamp = u32_at(p, ts_at);
  m.sender = prefix_at(p, prefix_at_offset);
  return CompanionEvent{m};
}

std::optional<CompanionEvent> channel_message(std::string_view p, std::size_t channel_at, std::size_t ts_at,
                                              std::optional<float> snr) {
  // There is no text type or signature here: for frame 0x08 the timestamp is bytes 4 to 7 and the
  // text starts at 8.
  const std::size_t text_at = ts_at + 4;
  if (p.size() < text_at) return std::nullopt;
  CompanionEvent::Message m;
  m.text = message_text(p, text_at);
  m.snr_db = snr;
  m.sender_timestamp = u32_at(p, ts_at);
  m.channel = u8_at(p, channel_at);
  return CompanionEvent{m};
}

std::string bytes(std::initializer_list<std::uint8_t> list) {
  std::string s;
  for (auto b : list) s.push_back(static_cast<char>(b));
  return s;
}

}  // namespace

std::string app_start_command() {
  std::string s = bytes({0x01, 0x03, 0, 0, 0, 0, 0, 0});
  s.append(kCompanionAppName);
  return s;
}
std::string device_query_command() { return bytes({0x16, 0x03}); }
std::string get_contacts_command() { return bytes({0x04}); }
std::string get_battery_command() { return bytes({0x14}); }
std::string sync_next_message_command() { return bytes({0x0A}); }

std::string companion_frame(std::string_view payload) {
  std::string frame;
  // Three header bytes come before the payload. A 5-byte payload is framed as the marker, 0x05,
  // 0x00, then the payload.
  frame.reserve(payload.size() + 3);
  frame.push_back(static_cast<char>(kToRadioMarker));
  frame.push_back(static_cast<char>(payload.size() & 0xFF));
  frame.push_back(static_cast<char>((payload.size() >> 8) & 0xFF));
  frame.append(payload);
  return frame;
}

Status send_companion_frame(TcpSocket& socket, std::string_view payload) {
  Status sent = socket.send_all(companion_frame(payload));
  if (!sent) return Error{"Lost the radio: " + sent.error()};
  return ok_status();
}

// Cuts the first complete frame off the front of the buffer and leaves a partial one for the next
// call. A marker whose length is zero or above kMaxRadioPayload counts as noise: only that byte
// goes and the search resumes, so a real frame just after it is still found.
std::optional<std::string> next_companion_frame(std::string& buffer) {
  for (;;) {
    const std::size_t marker = buffer.find(static_cast<char>(kFromRadioMarker));
    if (marker == std::string::npos) {
      buffer.clear();  // nothing here can begin a frame
      return std::nullopt;
    }
    buffer.erase(0, marker);
    if (buffer.size() < 3) return std::nullopt;
    const std::size_t length = u16_at(buffer, 1);
    if (length == 0 || length > kMaxRadioPayload) {
      buffer.erase(0, 1);
      continue;
    }
    // If the header says 10 but only 8 payload bytes have arrived, the buffer is kept from the
    // marker on until more data comes.
    if (buffer.size() < 3 + length) return std::nullopt;
    std::string payload = buffer.substr(3, length);
    buffer.erase(0, 3 + length);
    return payload;
  }
}

std::optional<CompanionEvent> decode_companion_frame(std::string_view p) {
  if (p.empty()) return std::nullopt;
  const std::uint8_t code = u8_at(p, 0);
  switch (code) {
    case 0x02: return CompanionEvent{CompanionEvent::ContactsStart{}};
    case 0x03: {
      // Byte 33 holds the type, a 32-byte name field starts at 100, and the last advert time fills
      // bytes 132 to 135, hence the 136-byte minimum.
      if (p.size() < 136) return std::nullopt;
      MeshContact c;
      c.public_key_prefix = prefix_at(p, 1);
      c.contact_type = u8_at(p, 33);
      c.name = fixed_text_field(p.substr(100, 32));
      c.last_advert = u32_at(p, 132);
      return CompanionEvent{CompanionEvent::Contact{c}};
    }
    case 0x04: return CompanionEvent{CompanionEvent::ContactsEnd{}};
    case 0x05: {
      if (p.size() < 58) return std::nullopt;
      MeshSelfInfo s;
      // Frequency and bandwidth arrive as thousandths: 869618 becomes 869.618. The name runs from
      // byte 58 to the end and may be empty.
      s.radio_freq_mhz = static_cast<double>(u32_at(p, 48)) / 1000.0;
      s.bandwidth_khz = static_cast<double>(u32_at(p, 52)) / 1000.0;
      s.spreading_factor = u8_at(p, 56);
      s.name = fixed_text_field(p.substr(58));
      return CompanionEvent{CompanionEvent::SelfInfo{s}};
    }
    case 0x07: return direct_message(p, 1, 8, std::nullopt);
    case 0x08: return channel_message(p, 1, 4, std::nullopt);
    case 0x0A: return CompanionEvent{CompanionEvent::NoMoreMessages{}};
    case 0x0C:
      if (p.size() < 3) return std::nullopt;
      return CompanionEvent{CompanionEvent::Battery{u16_at(p, 1)}};
    case 0x10:
      // Frames 0x10 and 0x11 put an SNR byte at 1 ahead of the same fields as 0x07 and 0x08, all
      // shifted by three bytes.
      if (p.size() < 2) return std::nullopt;
      return direct_message(p, 4, 11, snr_at(p, 1));
    case 0x11:
      if (p.size() < 2) return std::nullopt;
      return channel_message(p, 4, 7, snr_at(p, 1));
    case 0x80:
    case 0x81: return CompanionEvent{CompanionEvent::Advert{}};
    case 0x83: return CompanionEvent{CompanionEvent::MessagesWaiting{}};
    // Unknown codes still decode as Other, so only empty or too-short payloads give no event.
    default: return CompanionEvent{CompanionEvent::Other{code}};
  }
}

// The field is cut at its first NUL, so padding after a shorter name is dropped.
std::string fixed_text_field(std::string_view field) {
  const std::size_t nul = field.find('\0');
  if (nul != std::string_view::npos) field = field.substr(0, nul);
  return std::string(trim(utf8_lossy(field)));
}

}  // namespace harnwick
