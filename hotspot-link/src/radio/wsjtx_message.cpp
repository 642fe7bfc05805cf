/*
 * Decodes WSJT-X UDP datagrams, each a big-endian header with magic, message type and client id
 * followed by a body that depends on the type. decode_wsjtx_message returns a status, decode,
 * clear or other message, and decode_wsjtx_status reduces a datagram to a RigReading for the radio
 * worker. Each length is checked with has() before be() reads the bytes, and any short or
 * malformed part gives nullopt.
 */
#include "hotspot-link/radio/wsjtx_message.h"

#include <cstring>

#include "common/text.h"
#include "common/utf8.h"

namespace harnwick {

namespace {

constexpr std::uint32_t kTypeStatus = 1;
constexpr std::uint32_t kTypeDecode = 2;
constexpr std::uint32_t kTypeClear = 3;
constexpr std::uint32_t kNullLength = 0xFFFFFFFF;

// Bytes left from `pos` on, in 64-bit arithmetic so no sum can wrap.
bool has(std::string_view d, std::size_t pos, std::uint64_t n) {
  return std::uint64_t(pos) <= d.size() && std::uint64_t(d.size()) - std::uint64_t(pos) >= n;
}

// Reads the given number of bytes big-endian starting at pos; callers check the length with has()
// first.
std::uint64_t be(std::string_view d, std::size_t pos, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(d[pos + std::size_t(i)]);
  return v;
}

struct Header {
  std::uint32_t type = 0;
  std::string id;
  std::size_t pos = 0;  // just after the id
};

std::optional<Header> read_header(std::string_view d) {
  // Needs at least 16 bytes: the magic at 0, the type at 8 and the 4-byte length of the id at 12.
  // Bytes 4 to 7 are not read.
  if (d.size() < 16 || be(d, 0, 4) != kWsjtxMagic) return std::nullopt;
  Header h;
  h.type = static_cast<std::uint32_t>(be(d, 8, 4));
  h.pos = 12;
  auto id = read_wsjtx_utf8(d, h.pos);
  if (!id) return std::nullopt;
  h.id = std::move(*id);
  return h;
}

std::optional<WsjtxStatus> read_status(std::string_view d, Header& h) {
  std::size_t pos = h.pos;
  // The status body starts with an 8-byte dial frequency and the mode string. The next three
  // strings are checked and then discarded.
  if (!has(d, pos, 8)) return std::nullopt;
  WsjtxStatus s;
  s.dial_hz = be(d, pos, 8);
  pos += 8;
  auto mode = read_wsjtx_utf8(d, pos);
  if (!mode) return std::nullopt;
  for (int i = 0; i < 3; ++i) {  // DX call, report, TX mode
    if (!read_wsjtx_utf8(d, pos)) return std::nullopt;
  }
  if (!has(d, pos, 2)) return std::nullopt;  // TX enabled, then transmitting
  // Of the two flag bytes, only the second is used.
  s.transmitting = d[pos + 1] != 0;
  s.id = std::move(h.id);
  s.mode = std::move(*mode);
  return s;
}

std::optional<WsjtxMessage> read_decode(std::string_view d, Header& h) {
  std::size_t pos = h.pos;
  // Checks the fixed 21-byte prefix: new flag (1 byte), time (4), SNR (4), dt (8) and frequency
  // offset (4).
  if (!has(d, pos, 21)) return std::nullopt;
  const bool is_new = d[pos] != 0;
  WsjtxDecode m;
  m.time_ms = static_cast<std::uint32_t>(be(d, pos + 1, 4));
  // Casting through uint32_t reads the field as a two's-complement signed value, so 0xFFFFFFF6
  // gives -10.
  m.snr = static_cast<std::int32_t>(static_cast<std::uint32_t>(be(d, pos + 5, 4)));
  const std::uint64_t dt_bits = be(d, pos + 9, 8);
  // be() assembles the 8 bytes into an integer, which is copied bit for bit into dt.
  std::memcpy(&m.dt, &dt_bits, sizeof m.dt);
  m.df = static_cast<std::uint32_t>(be(d, pos + 17, 4));
  pos += 21;
  auto mode = read_wsjtx_utf8(d, pos);
  if (!mode) return std::nullopt;
  auto message = read_wsjtx_utf8(d, pos);
  if (!message) return std::nullopt;
  const std::string_view text = trim(*message);
  // Replayed decodes (new flag 0) and blank messages come back as WsjtxOther instead of nullopt,
  // because the datagram itself was well formed.
  if (!is_new || text.empty()) return WsjtxMessage(WsjtxOther{});
  m.id = std::move(h.id);
  m.mode = std::move(*mode);
  m.message = std::string(text);
  return WsjtxMessage(std::move(m));
}

}  // namespace

// Reads a 4-byte length and then that many bytes. 0xFFFFFFFF marks a null string and yields an
// empty one. pos moves past the string only on success, and invalid UTF-8 is converted lossily
// instead of failing.
std::optional<std::string> read_wsjtx_utf8(std::string_view datagram, std::size_t& pos) {
  if (!has(datagram, pos, 4)) return std::nullopt;
  const std::uint64_t n = be(datagram, pos, 4);
  if (n == kNullLength) {
    pos += 4;
    return std::string();
  }
  if (!has(datagram, pos + 4, n)) return std::nullopt;
  const std::string_view bytes = datagram.substr(pos + 4, static_cast<std::size_t>(n));
  pos += 4 + static_cast<std::size_t>(n);
  return is_valid_utf8(bytes) ? std::string(bytes) : utf8_lossy(bytes);
}

std::optional<WsjtxMessage> decode_wsjtx_message(std::string_view datagram) {
  auto h = read_header(datagram);
  if (!h) return std::nullopt;
  switch (h->type) {
    case kTypeStatus: {
      auto s = read_status(datagram, *h);
      if (!s) return std::nullopt;
      return WsjtxMessage(std::move(*s));
    }
    case kTypeDecode:
      return read_decode(datagram, *h);
    case kTypeClear:
      return WsjtxMessage(WsjtxClear{});
    default:
      return WsjtxMessage(WsjtxOther{});
  }
}

std::optional<RigReading> decode_wsjtx_status(std::string_view datagram) {
  auto h = read_header(datagram);
  if (!h) return std::nullopt;
  // Any well-formed message other than a status yields a keep-alive, which keeps the link online
  // without changing the reading.
  if (h->type != kTypeStatus) return RigReading::alive();
  auto s = read_status(datagram, *h);
  if (!s) return std::nullopt;
  RigReading r;
  // A zero dial frequency or an empty mode leaves the field unset instead of showing 0 or a blank.
  if (s->dial_hz != 0) r.freq_hz = s->dial_hz;
  if (!s->mode.empty()) r.mode = std::move(s->mode);
  r.transmitting = s->transmitting ? Tristate::yes : Tristate::no;
  return r;
}

}  // namespace harnwick
