/*
 * Checks two decoders over the same WSJT-X UDP datagrams, all built with WsjtxDatagram and its
 * helpers. decode_wsjtx_message sorts a datagram into a Status, Decode or Clear message, another
 * message, or nothing. decode_wsjtx_status turns it into a rig reading, a keep-alive or nothing. A
 * shared table runs both decoders over cut, malformed and edge-case datagrams. Smaller tests pin
 * down the reading's fields, the bounds of a UTF-8 field and the full range of the Decode numbers.
 */
#include "hotspot-link/radio/wsjtx_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wsjtx_datagram.h"

namespace harnwick {
namespace {

// Four u32 fields plus a null id (length 0xFFFFFFFF, no bytes) make exactly 16 bytes: magic,
// schema 2, message type, id.
std::string header_only(std::uint32_t magic, std::uint32_t type) {
  return WsjtxDatagram().u32(magic).u32(2).u32(type).null_utf8().bytes();
}

TEST(WsjtxMessage, ReadsStatusDecodeAndClear) {
  auto status = decode_wsjtx_message(wsjtx_status("WSJT-X", 14074000, "FT8", true));
  ASSERT_TRUE(status);
  EXPECT_EQ(std::get<WsjtxStatus>(*status), (WsjtxStatus{"WSJT-X", 14074000, "FT8", true}));

  // The message text carries leading and trailing spaces, and the decoded message is expected with
  // both trimmed.
  auto decode = decode_wsjtx_message(wsjtx_decode("JTDX", true, 3723000, -15, 0.3, 1234, "~", "  CQ G4ABC IO83 "));
  ASSERT_TRUE(decode);
  // The expected value is in WsjtxDecode's field order: id, mode, message, then time, SNR, DT and
  // DF, which differs from the builder's argument order.
  EXPECT_EQ(std::get<WsjtxDecode>(*decode), (WsjtxDecode{"JTDX", "~", "CQ G4ABC IO83", 3723000, -15, 0.3, 1234}));

  auto clear = decode_wsjtx_message(wsjtx_clear("WSJT-X"));
  ASSERT_TRUE(clear);
  EXPECT_TRUE(std::holds_alternative<WsjtxClear>(*clear));
}

// Each datagram with what the listener's decoder and the rig source's decoder make of it.
enum class Kind { none, status, decode, clear, other };
struct Case {
  const char* name;
  std::string datagram;
  Kind message;
  // decode_wsjtx_status: none, a keep-alive, or a status reading (then `status_reading`).
  enum { no_reading, keep_alive, reading } status;
};

// Relies on the WsjtxMessage variant holding the Status, Decode and Clear alternatives at indexes
// 0, 1 and 2; any later alternative counts as other.
Kind kind_of(const std::optional<WsjtxMessage>& m) {
  if (!m) return Kind::none;
  switch (m->index()) {
    case 0: return Kind::status;
    case 1: return Kind::decode;
    case 2: return Kind::clear;
    default: return Kind::other;
  }
}

TEST(WsjtxMessage, DatagramTable) {
  const std::string status = wsjtx_status("WSJT-X", 7074000, "FT8", false);
  // A Status cut right after TX enabled: the transmitting byte is missing.
  const std::string status_no_tx = WsjtxDatagram(1, "WSJT-X").u64(7074000).utf8("FT8").utf8("").utf8("").utf8("").u8(1).bytes();
  const std::string decode = wsjtx_decode("WSJT-X", true, 1000, -3, 0.1, 500, "~", "CQ K1ABC FN42");
  // A full header cut to 15 bytes: the magic is present but the id's length field is one byte
  // short.
  const std::string fifteen = header_only(0xADBCCBDA, 3).substr(0, 15);

  // Any complete header of a non-Status type gives a keep-alive, even when the message decoder
  // rejects the body, as in the short or cut Decode cases. An unknown schema number is still read
  // by its type (3, Clear).
  std::vector<Case> cases = {
      {"15 bytes with the magic", fifteen, Kind::none, Case::no_reading},
      {"wrong magic", header_only(0xADBCCBDB, 3), Kind::none, Case::no_reading},
      {"empty", "", Kind::none, Case::no_reading},
      {"Clear, 16 bytes, null id", header_only(0xADBCCBDA, 3), Kind::clear, Case::keep_alive},
      {"type 7, 16 bytes", header_only(0xADBCCBDA, 7), Kind::other, Case::keep_alive},
      {"heartbeat (type 0) with trailing fields", WsjtxDatagram(0, "WSJT-X").u32(3).utf8("2.6").bytes(), Kind::other,
       Case::keep_alive},
      {"unknown schema number", WsjtxDatagram().u32(0xADBCCBDA).u32(99).u32(3).utf8("x").bytes(), Kind::clear,
       Case::keep_alive},
      {"id length 10, 4 bytes follow", WsjtxDatagram().u32(0xADBCCBDA).u32(2).u32(3).u32(10).raw("abcd").bytes(),
       Kind::none, Case::no_reading},
      {"id length 0xFFFFFFFE", WsjtxDatagram().u32(0xADBCCBDA).u32(2).u32(2).u32(0xFFFFFFFE).raw("abcd").bytes(),
       Kind::none, Case::no_reading},
      {"Status", status, Kind::status, Case::reading},
      {"Status with trailing bytes", status + std::string(40, '\x07'), Kind::status, Case::reading},
      {"Status without the transmitting byte", status_no_tx, Kind::none, Case::no_reading},
      {"Status with the transmitting byte and nothing more", status_no_tx + std::string(1, '\0'), Kind::status,
       Case::reading},
      {"Status cut inside the dial frequency", WsjtxDatagram(1, "W").u32(0).bytes(), Kind::none, Case::no_reading},
      {"Status whose mode runs past the end", WsjtxDatagram(1, "W").u64(1).u32(5).raw("FT").bytes(), Kind::none,
       Case::no_reading},
      {"Status whose report length is 0xFFFFFFFE",
       WsjtxDatagram(1, "W").u64(1).utf8("FT8").utf8("").u32(0xFFFFFFFE).raw("xxxxxxxx").bytes(), Kind::none,
       Case::no_reading},
      {"Status with null strings", WsjtxDatagram(1, "W").u64(1).null_utf8().null_utf8().null_utf8().null_utf8().u8(0).u8(0).bytes(),
       Kind::status, Case::reading},
      {"Decode", decode, Kind::decode, Case::keep_alive},
      {"Decode with 20 bytes after the id", WsjtxDatagram(2, "W").raw(std::string(20, '\x01')).bytes(), Kind::none,
       Case::keep_alive},
      {"Decode cut inside its message",
       WsjtxDatagram(2, "W").u8(1).u32(0).u32(0).f64(0).u32(0).utf8("~").u32(20).raw("CQ DX").bytes(), Kind::none,
       Case::keep_alive},
      {"Decode that is not new", wsjtx_decode("W", false, 0, 0, 0, 0, "~", "CQ K1ABC FN42"), Kind::other,
       Case::keep_alive},
      {"Decode of blanks", wsjtx_decode("W", true, 0, 0, 0, 0, "~", "   \t "), Kind::other, Case::keep_alive},
      {"Decode with a null message", WsjtxDatagram(2, "W").u8(1).u32(0).u32(0).f64(0).u32(0).utf8("~").null_utf8().bytes(),
       Kind::other, Case::keep_alive},
  };
  // Every case goes through both decoders; SCOPED_TRACE puts the case name into any failure
  // message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kind_of(decode_wsjtx_message(c.datagram)), c.message);
    const auto reading = decode_wsjtx_status(c.datagram);
    switch (c.status) {
      case Case::no_reading:
        EXPECT_FALSE(reading);
        break;
      case Case::keep_alive:
        ASSERT_TRUE(reading);
        // A keep-alive must equal RigReading::alive() exactly, carrying no rig fields.
        EXPECT_EQ(*reading, RigReading::alive());
        break;
      case Case::reading:
        ASSERT_TRUE(reading);
        // Only the kind is checked here; the reading's fields are covered by the next test.
        EXPECT_FALSE(reading->keep_alive);
        break;
    }
  }
}

// A dial of 0 and an empty mode leave freq_hz and mode unset in the reading, so it differs from a
// default RigReading only in transmitting = no. The message decoder still keeps 0 and "" as sent.
TEST(WsjtxMessage, StatusReadingOmitsZeroDialAndEmptyMode) {
  const std::string d = wsjtx_status("WSJT-X", 0, "", false);
  const auto reading = decode_wsjtx_status(d);
  ASSERT_TRUE(reading);
  RigReading expected;
  expected.transmitting = Tristate::no;
  EXPECT_EQ(*reading, expected);
  EXPECT_EQ(std::get<WsjtxStatus>(*decode_wsjtx_message(d)), (WsjtxStatus{"WSJT-X", 0, "", false}));

  const auto tx = decode_wsjtx_status(wsjtx_status("WSJT-X", 14074000, "FT8", true));
  ASSERT_TRUE(tx);
  EXPECT_EQ(tx->freq_hz, 14074000u);
  EXPECT_EQ(tx->mode, "FT8");
  EXPECT_EQ(tx->transmitting, Tristate::yes);
  // The reading leaves split unknown and sets no VFO A frequency.
  EXPECT_EQ(tx->split, Tristate::unknown);
  EXPECT_FALSE(tx->freq_a_hz);
}

// read_wsjtx_utf8 takes the position by reference and advances it past the field only when the
// read succeeds.
TEST(WsjtxMessage, Utf8FieldBounds) {
  // Length 0xFFFFFFFF is a null text and reads as empty; 0xFFFFFFFE runs past any datagram.
  const std::string null_field = WsjtxDatagram().null_utf8().raw("rest").bytes();
  std::size_t pos = 0;
  EXPECT_EQ(read_wsjtx_utf8(null_field, pos), "");
  // A null field consumes just its four length bytes, leaving "rest" unread.
  EXPECT_EQ(pos, 4u);

  const std::string huge = WsjtxDatagram().u32(0xFFFFFFFE).raw("abc").bytes();
  pos = 0;
  EXPECT_FALSE(read_wsjtx_utf8(huge, pos));
  // A failed read leaves the position where it was.
  EXPECT_EQ(pos, 0u);

  // A position near the end never reads a length past the buffer.
  const std::string three = "\0\0\0";
  pos = 1;
  EXPECT_FALSE(read_wsjtx_utf8(three, pos));

  // Invalid UTF-8 is replaced, not refused.
  const std::string bad = WsjtxDatagram().utf8("A\xFF" "B").bytes();
  pos = 0;
  // The 0xFF byte becomes U+FFFD (EF BF BD), and the position still ends at the end of the field.
  EXPECT_EQ(read_wsjtx_utf8(bad, pos), "A\xEF\xBF\xBD" "B");
  EXPECT_EQ(pos, bad.size());
}

TEST(WsjtxMessage, DecodeKeepsSignedSnrAndFullRangeNumbers) {
  // -2147483647 - 1 is INT32_MIN written without an out-of-range int literal; the 0xFFFFFFFF time
  // and DF check that unsigned values are not narrowed or sign-flipped.
  const auto m = decode_wsjtx_message(wsjtx_decode("W", true, 0xFFFFFFFF, -2147483647 - 1, -1.5, 0xFFFFFFFF, "&", "x"));
  ASSERT_TRUE(m);
  const auto& d = std::get<WsjtxDecode>(*m);
  EXPECT_EQ(d.time_ms, 0xFFFFFFFFu);
  EXPECT_EQ(d.snr, -2147483647 - 1);
  EXPECT_EQ(d.dt, -1.5);
  EXPECT_EQ(d.df, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace harnwick
