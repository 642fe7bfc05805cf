// Builders of the radio's response and push payloads for tests, byte by byte at the offsets the
// companion firmware uses (bytes we do not read are filled with a marker so a wrong offset shows).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "hotspot-link/meshcore/companion_protocol.h"

namespace harnwick::testing {

inline std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

inline void put_u32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  put_u32(s, 0, v);
  return s;
}

// One frame from the radio: '>', the payload's length (16-bit little-endian), the payload.
inline std::string radio_frame(std::string_view payload) {
  std::string f{'>', static_cast<char>(payload.size() & 0xFF), static_cast<char>(payload.size() >> 8)};
  f.append(payload);
  return f;
}

inline std::string prefix_bytes(const KeyPrefix& k) { return std::string(k.begin(), k.end()); }

// Code 0x03: key prefix at 1, type at 33, 32-byte name at 100, last advert at 132 (136 bytes).
inline std::string contact_payload(const KeyPrefix& prefix, std::uint8_t type, std::string_view name,
                                   std::uint32_t last_advert) {
  std::string p(136, '\x5A');
  p[0] = 0x03;
  for (std::size_t i = 0; i < 6; ++i) p[1 + i] = static_cast<char>(prefix[i]);
  p[33] = static_cast<char>(type);
  std::string field(name.substr(0, 32));
  field.resize(32, '\0');
  p.replace(100, 32, field);
  put_u32(p, 132, last_advert);
  return p;
}

// Code 0x05: frequency (kHz) at 48, bandwidth (Hz) at 52, SF at 56, the name from 58.
inline std::string self_info_payload(std::uint32_t freq_khz, std::uint32_t bw_hz, std::uint8_t sf,
                                     std::string_view name) {
  std::string p(58, '\x5A');
  p[0] = 0x05;
  put_u32(p, 48, freq_khz);
  put_u32(p, 52, bw_hz);
  p[56] = static_cast<char>(sf);
  p.append(name);
  return p;
}

// Code 0x07: direct message without SNR (text type 0).
inline std::string direct_message_payload(const KeyPrefix& from, std::uint32_t timestamp, std::string_view text) {
  return bytes({0x07}) + prefix_bytes(from) + bytes({0x5A, 0x00}) + le32(timestamp) + std::string(text);
}

// Code 0x08: channel message without SNR.
inline std::string channel_message_payload(std::uint8_t channel, std::uint32_t timestamp, std::string_view text) {
  return bytes({0x08, channel, 0x5A, 0x00}) + le32(timestamp) + std::string(text);
}

// Code 0x10: direct message with SNR (signed quarter dB).
inline std::string direct_message_snr_payload(std::int8_t snr_quarters, const KeyPrefix& from,
                                              std::uint8_t text_type, std::uint32_t timestamp, std::string_view text) {
  return bytes({0x10, static_cast<std::uint8_t>(snr_quarters), 0x5A, 0x5A}) + prefix_bytes(from) +
         bytes({0x5A, text_type}) + le32(timestamp) + std::string(text);
}

// Code 0x11: channel message with SNR.
inline std::string channel_message_snr_payload(std::int8_t snr_quarters, std::uint8_t channel,
                                               std::uint32_t timestamp, std::string_view text) {
  return bytes({0x11, static_cast<std::uint8_t>(snr_quarters), 0x5A, 0x5A, channel, 0x5A, 0x00}) + le32(timestamp) +
         std::string(text);
}

}  // namespace harnwick::testing
