/*
 * Builds WSJT-X datagrams by appending big-endian fields to one byte string through chained
 * writers; the helper functions assemble whole Status, Decode and Clear messages on top.
 */
#include "wsjtx_datagram.h"

#include <cstring>

namespace harnwick {

WsjtxDatagram::WsjtxDatagram(std::uint32_t type, std::string_view id) {
  u32(0xADBCCBDA).u32(2).u32(type).utf8(id);
}

WsjtxDatagram& WsjtxDatagram::u8(std::uint8_t v) {
  bytes_.push_back(static_cast<char>(v));
  return *this;
}

WsjtxDatagram& WsjtxDatagram::u32(std::uint32_t v) {
  // Most significant byte first: 0x01020304 appends 01 02 03 04.
  for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<char>((v >> shift) & 0xFF));
  return *this;
}

WsjtxDatagram& WsjtxDatagram::u64(std::uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) bytes_.push_back(static_cast<char>((v >> shift) & 0xFF));
  return *this;
}

WsjtxDatagram& WsjtxDatagram::f64(double v) {
  std::uint64_t bits;
  // Copies the double's bit pattern unchanged and writes it big-endian like any 64-bit integer.
  std::memcpy(&bits, &v, sizeof bits);
  return u64(bits);
}

WsjtxDatagram& WsjtxDatagram::utf8(std::string_view text) {
  // Length prefix counts bytes, not characters: "héllo" in UTF-8 writes 6.
  u32(static_cast<std::uint32_t>(text.size()));
  bytes_.append(text);
  return *this;
}

// Only the length is written; no bytes follow, marking a null string rather than an empty one
// (length 0).
WsjtxDatagram& WsjtxDatagram::null_utf8() { return u32(0xFFFFFFFF); }

WsjtxDatagram& WsjtxDatagram::raw(std::string_view bytes) {
  bytes_.append(bytes);
  return *this;
}

std::string wsjtx_status(std::string_view id, std::uint64_t dial_hz, std::string_view mode, bool transmitting) {
  WsjtxDatagram d(1, id);
  d.u64(dial_hz).utf8(mode).utf8("K1ABC").utf8("-10").utf8("FT8").u8(1).u8(transmitting ? 1 : 0);
  // What WSJT-X sends after the transmitting flag: decoding, rx df, tx df, de call, de grid ...
  d.u8(0).u32(1500).u32(1500).utf8("G4ABC").utf8("IO83").utf8("").u8(0).utf8("").u8(0).u8(0);
  return d.bytes();
}

std::string wsjtx_decode(std::string_view id, bool is_new, std::uint32_t time_ms, std::int32_t snr, double dt,
                         std::uint32_t df, std::string_view mode, std::string_view message) {
  WsjtxDatagram d(2, id);
  // A negative snr is cast to uint32 and keeps its two's-complement bits: -10 writes FF FF FF F6.
  d.u8(is_new ? 1 : 0).u32(time_ms).u32(static_cast<std::uint32_t>(snr)).f64(dt).u32(df).utf8(mode).utf8(message);
  d.u8(0).u8(0);  // low confidence, off air
  return d.bytes();
}

std::string wsjtx_clear(std::string_view id) { return WsjtxDatagram(3, id).bytes(); }

}  // namespace harnwick
