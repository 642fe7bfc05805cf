// Builds WSJT-X UDP datagrams for tests the way the decoder programs write them (big-endian
// integers, utf8 fields as a 32-bit length and the bytes), independently of our own reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace harnwick {

class WsjtxDatagram {
 public:
  // Starts a datagram: magic number, schema 2, the type and the id field.
  WsjtxDatagram(std::uint32_t type, std::string_view id);
  // An empty datagram (to write a header by hand).
  WsjtxDatagram() = default;

  WsjtxDatagram& u8(std::uint8_t v);
  WsjtxDatagram& u32(std::uint32_t v);
  WsjtxDatagram& u64(std::uint64_t v);
  WsjtxDatagram& f64(double v);
  WsjtxDatagram& utf8(std::string_view text);
  WsjtxDatagram& null_utf8();             // length 0xFFFFFFFF
  WsjtxDatagram& raw(std::string_view bytes);

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// A whole Status datagram: dial, mode, DX call, report, TX mode, TX enabled, transmitting, and
// the fields a real decoder sends after them.
std::string wsjtx_status(std::string_view id, std::uint64_t dial_hz, std::string_view mode, bool transmitting);

// A whole Decode datagram.
std::string wsjtx_decode(std::string_view id, bool is_new, std::uint32_t time_ms, std::int32_t snr, double dt,
                         std::uint32_t df, std::string_view mode, std::string_view message);

// A whole Clear datagram.
std::string wsjtx_clear(std::string_view id);

}  // namespace harnwick
