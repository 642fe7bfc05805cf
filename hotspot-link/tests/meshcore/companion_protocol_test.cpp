/*
 * Tests the companion-radio protocol end to end. Commands have exact payloads. Outgoing frames are
 * a 0x3C marker, a two-byte little-endian length and the payload. Incoming data is split at 0x3E
 * markers out of a growing buffer, which next_companion_frame consumes. Each incoming payload
 * decodes to one CompanionEvent kind, with every minimum length tested one byte below and at the
 * limit. Text fields from the radio are cleaned in a fixed way.
 */
#include "hotspot-link/meshcore/companion_protocol.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/tcp_socket.h"
#include "radio_payloads.h"

namespace harnwick {
namespace {

using testing::bytes;

// Used as the sender prefix in contact and direct-message payloads and expected back in the
// decoded events.
const KeyPrefix kPrefix{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};

// Takes frames until next_companion_frame gives none. The buffer is left holding whatever was not
// consumed, which the tests then compare.
std::vector<std::string> drain(std::string& buffer) {
  std::vector<std::string> out;
  while (auto p = next_companion_frame(buffer)) out.push_back(*p);
  return out;
}

TEST(CompanionCommands, PayloadsAndFramesAreExact) {
  EXPECT_EQ(app_start_command(), bytes({0x01, 0x03, 0, 0, 0, 0, 0, 0}) + "Harnwick");
  EXPECT_EQ(device_query_command(), bytes({0x16, 0x03}));
  EXPECT_EQ(get_contacts_command(), bytes({0x04}));
  EXPECT_EQ(get_battery_command(), bytes({0x14}));
  EXPECT_EQ(sync_next_message_command(), bytes({0x0A}));
  // The 8-byte header plus "Harnwick" makes 16, so the length bytes are {16, 0}. 300 is 0x012C,
  // sent low byte first as {0x2C, 0x01}.
  EXPECT_EQ(companion_frame(app_start_command()), bytes({0x3C, 16, 0}) + app_start_command());
  EXPECT_EQ(companion_frame(std::string(300, 'x')), bytes({0x3C, 0x2C, 0x01}) + std::string(300, 'x'));
}

TEST(CompanionCommands, SendWritesOneWholeFrameAndReportsALostPeer) {
  int fds[2];
  // A socket pair replaces a TCP connection. TcpSocket wraps fds[0], and the test reads on fds[1]
  // what a radio would receive.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  TcpSocket ours(fds[0]);
  ASSERT_TRUE(send_companion_frame(ours, get_battery_command()));
  char got[8] = {};
  ASSERT_EQ(::recv(fds[1], got, sizeof got, 0), 4);
  EXPECT_EQ(std::string(got, 4), bytes({0x3C, 0x01, 0x00, 0x14}));

  ::close(fds[1]);
  const Status lost = send_companion_frame(ours, get_battery_command());
  ASSERT_FALSE(lost);
  // Once the peer is closed, the send fails, and the system error text is prefixed with "Lost the
  // radio: ".
  EXPECT_EQ(lost.error(), "Lost the radio: Broken pipe");
}

TEST(CompanionFrames, SplitsTheRadioStream) {
  struct Case {
    const char* name;
    std::string buffer;
    std::vector<std::string> payloads;
    std::string left;
  };
  const std::string battery = bytes({0x0C, 0x41, 0x0F}) + std::string(9, '\x00');
  const std::string full_4096(4096, '\x0C');
  // An incoming length must be between 1 and 4096. A refused length drops only the 0x3E byte, and
  // scanning resumes at the next byte. In "marker inside a rejected header", 0x3E 0x00 0x3E reads
  // as length 0x3E00 (15872), so the first marker goes, 0x00 is skipped as junk, and the second
  // marker's frame is found. "too long" reads 0x1001 (4097). Bytes before a marker are dropped, an
  // unfinished frame is kept from its marker, and a buffer without any 0x3E is cleared, since 0x3C
  // does not count.
  const std::vector<Case> cases = {
      {"battery frame", bytes({0x3E, 0x0C, 0x00}) + battery, {battery}, ""},
      {"junk before a frame", bytes({0x00, 0x3E, 0x01, 0x00, 0x04}), {bytes({0x04})}, ""},
      {"zero length costs only its marker", bytes({0x3E, 0x00, 0x00, 0x3E, 0x01, 0x00, 0x02}), {bytes({0x02})}, ""},
      {"too long costs only its marker", bytes({0x3E, 0x01, 0x10, 0x3E, 0x01, 0x00, 0x04}), {bytes({0x04})}, ""},
      {"marker inside a rejected header", bytes({0x3E, 0x00, 0x3E, 0x01, 0x00, 0x02}), {bytes({0x02})}, ""},
      {"4096 accepted", bytes({0x3E, 0x00, 0x10}) + full_4096, {full_4096}, ""},
      {"4096 waits for its last byte", bytes({0x3E, 0x00, 0x10}) + full_4096.substr(1),
       {}, bytes({0x3E, 0x00, 0x10}) + full_4096.substr(1)},
      {"header only", bytes({0x7F, 0x3E, 0x05}), {}, bytes({0x3E, 0x05})},
      {"partial payload", bytes({0x3E, 0x03, 0x00, 0x0C, 0x41}), {}, bytes({0x3E, 0x03, 0x00, 0x0C, 0x41})},
      {"two frames in order", bytes({0x3E, 0x01, 0x00, 0x02, 0x3E, 0x01, 0x00, 0x04}), {bytes({0x02}), bytes({0x04})}, ""},
      {"no marker is dropped at once", bytes({0x01, 0x02, 0x3C, 0x00}), {}, ""},
      {"empty", "", {}, ""},
  };
  for (const auto& c : cases) {
    std::string buffer = c.buffer;
    EXPECT_EQ(drain(buffer), c.payloads) << c.name;
    EXPECT_EQ(buffer, c.left) << c.name;
  }
}

TEST(CompanionFrames, AFrameSplitAcrossReceivesCompletesWhenTheRestArrives) {
  const std::string stream = bytes({0x3E, 0x03, 0x00, 0x0C, 0x41, 0x0F, 0x3E, 0x01, 0x00, 0x80});
  // Every split point, including 0 and the full length, must give the same two frames in order.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    std::string buffer = stream.substr(0, cut);
    auto got = drain(buffer);
    buffer += stream.substr(cut);
    for (auto& p : drain(buffer)) got.push_back(p);
    EXPECT_EQ(got, (std::vector<std::string>{bytes({0x0C, 0x41, 0x0F}), bytes({0x80})})) << "cut at " << cut;
  }
}

TEST(CompanionFrames, JunkNeverGrowsTheBuffer) {
  // 2 MB of junk in receive-sized pieces, with markers whose lengths are all refused.
  std::string piece(2048, '\x11');
  // A marker with length 0xFFFF is placed every 97 bytes. Each is refused, so at most a marker and
  // its two length bytes may wait. 1024 pieces of 2048 bytes add up to 2 MB.
  for (std::size_t i = 0; i < piece.size(); i += 97) piece.replace(i, 3, bytes({0x3E, 0xFF, 0xFF}));
  std::string buffer;
  std::size_t largest = 0;
  for (int i = 0; i < 1024; ++i) {
    buffer += piece;
    EXPECT_TRUE(drain(buffer).empty());
    largest = std::max(largest, buffer.size());
  }
  EXPECT_LE(largest, 3u);
  buffer += bytes({0x3E, 0x01, 0x00, 0x04});
  // After all that junk, a valid frame must still decode.
  EXPECT_EQ(drain(buffer), std::vector<std::string>{bytes({0x04})});
}

TEST(CompanionDecode, EveryKindAndLengthBoundary) {
  using E = CompanionEvent;
  // Builds a Message event from its text, SNR, timestamp, channel and sender prefix.
  auto msg = [](std::string text, std::optional<float> snr, std::uint32_t ts, std::optional<std::uint8_t> ch,
                std::optional<KeyPrefix> from) {
    return E{E::Message{std::move(text), snr, ts, ch, from}};
  };
  const std::string contact = testing::contact_payload(kPrefix, 2, "Hill Repeater", 1700000000);
  struct Case {
    const char* name;
    std::string payload;
    std::optional<CompanionEvent> event;
  };
  // The first byte selects the kind. The battery reading is a little-endian 16-bit value: 0x0F41
  // is 3905. The SNR is the signed byte divided by 4: -32 gives -8.0, 25 gives 6.25 and -10 gives
  // -2.5. Self-info values are divided by 1000, so 869525 gives 869.525. A signed direct message
  // needs four more bytes than the header: 16 bytes with "sig" fail, 17 with "sig!" give empty
  // text, and "SIGNhi" gives "hi". Codes with no kind of their own become Other with that code.
  const std::vector<Case> cases = {
      {"empty", "", std::nullopt},
      {"contacts start", bytes({0x02, 0x09, 0x00}), E{E::ContactsStart{}}},
      {"contact 136", contact, E{E::Contact{MeshContact{"Hill Repeater", 1700000000, kPrefix, 2}}}},
      {"contact 135", contact.substr(0, 135), std::nullopt},
      {"contacts end", bytes({0x04}), E{E::ContactsEnd{}}},
      {"self info", testing::self_info_payload(869525, 250000, 10, "Home Node"),
       E{E::SelfInfo{MeshSelfInfo{"Home Node", 869.525, 250.0, 10}}}},
      {"self info 58 bytes, no name", testing::self_info_payload(869525, 62500, 8, ""),
       E{E::SelfInfo{MeshSelfInfo{"", 869.525, 62.5, 8}}}},
      {"self info 57", testing::self_info_payload(1, 1, 1, "").substr(0, 57), std::nullopt},
      {"battery", bytes({0x0C, 0x41, 0x0F}), E{E::Battery{3905}}},
      {"battery 2", bytes({0x0C, 0x41}), std::nullopt},
      {"direct, trimmed text", testing::direct_message_payload(kPrefix, 86399, "  hello \n"),
       msg("hello", std::nullopt, 86399, std::nullopt, kPrefix)},
      {"direct 13, empty text", testing::direct_message_payload(kPrefix, 5, ""),
       msg("", std::nullopt, 5, std::nullopt, kPrefix)},
      {"direct 12", testing::direct_message_payload(kPrefix, 5, "").substr(0, 12), std::nullopt},
      {"direct signed 16", bytes({0x07}) + testing::prefix_bytes(kPrefix) + bytes({0, 2}) + testing::le32(7) + "sig",
       std::nullopt},
      {"direct signed 17", bytes({0x07}) + testing::prefix_bytes(kPrefix) + bytes({0, 2}) + testing::le32(7) + "sig!",
       msg("", std::nullopt, 7, std::nullopt, kPrefix)},
      {"channel 8, empty text", testing::channel_message_payload(0, 90000, ""),
       msg("", std::nullopt, 90000, std::uint8_t{0}, std::nullopt)},
      {"channel 7", testing::channel_message_payload(0, 90000, "").substr(0, 7), std::nullopt},
      {"no more messages", bytes({0x0A}), E{E::NoMoreMessages{}}},
      {"direct with SNR", testing::direct_message_snr_payload(-32, kPrefix, 0, 42, "hi"),
       msg("hi", -8.0f, 42, std::nullopt, kPrefix)},
      {"direct with SNR, signed text", testing::direct_message_snr_payload(25, kPrefix, 2, 42, "SIGNhi"),
       msg("hi", 6.25f, 42, std::nullopt, kPrefix)},
      {"direct with SNR 15", testing::direct_message_snr_payload(0, kPrefix, 0, 1, "").substr(0, 15), std::nullopt},
      {"direct with SNR signed 19", testing::direct_message_snr_payload(0, kPrefix, 2, 1, "abc"), std::nullopt},
      {"channel with SNR", testing::channel_message_snr_payload(-10, 3, 60, "ok"),
       msg("ok", -2.5f, 60, std::uint8_t{3}, std::nullopt)},
      {"channel with SNR 10", testing::channel_message_snr_payload(0, 3, 60, "").substr(0, 10), std::nullopt},
      {"invalid UTF-8 and NUL stay in a message", testing::channel_message_payload(1, 0, std::string("a\0\xFF", 3)),
       msg(std::string("a\0\xEF\xBF\xBD", 5), std::nullopt, 0, std::uint8_t{1}, std::nullopt)},
      {"advert 0x80", bytes({0x80, 1, 2}), E{E::Advert{}}},
      {"advert 0x81", bytes({0x81}), E{E::Advert{}}},
      {"messages waiting", bytes({0x83}), E{E::MessagesWaiting{}}},
      {"other 0x0D", bytes({0x0D, 1}), E{E::Other{0x0D}}},
      {"other 0x82", bytes({0x82}), E{E::Other{0x82}}},
      {"other 0x00", bytes({0x00}), E{E::Other{0x00}}},
      {"other 0xFF", bytes({0xFF}), E{E::Other{0xFF}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_companion_frame(c.payload), c.event) << c.name;
  }
}

TEST(CompanionDecode, FixedTextFields) {
  EXPECT_EQ(fixed_text_field(std::string(32, 'N')), std::string(32, 'N'));
  // Text stops at the first NUL, an invalid byte becomes U+FFFD, and surrounding blanks, including
  // a non-breaking space, are trimmed. A full 32-byte field without a NUL is kept whole.
  EXPECT_EQ(fixed_text_field(bytes({0xFF, 0x41, 0x00, 0x42})), "\xEF\xBF\xBD" "A");
  EXPECT_EQ(fixed_text_field(std::string(32, '\0')), "");
  EXPECT_EQ(fixed_text_field(std::string("  Node\xC2\xA0", 8) + std::string(3, '\0') + "tail"), "Node");
}

}  // namespace
}  // namespace harnwick
