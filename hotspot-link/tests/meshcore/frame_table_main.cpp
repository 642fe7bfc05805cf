// Prints, as one JSON text, the command frames we send and a set of radio frames with what our
// decoder makes of them, for the cross-check against the MeshCore JavaScript client library
// (js/crosscheck.mjs). Radio frames are full firmware-sized frames, since that library reads
// fields past the ones we use.
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/json_writer.h"
#include "hotspot-link/meshcore/companion_protocol.h"
#include "hotspot-link/meshcore/mesh_state.h"
#include "radio_payloads.h"

namespace {

using namespace harnwick;
using testing::bytes;

// Lowercase hex with two digits per byte, high nibble first: byte 0x3C becomes "3c". An empty
// input gives an empty string.
std::string hex(std::string_view s) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0x0F]);
  }
  return out;
}

// hex_text appends the prefix's hex digits to `out`, which starts empty here.
std::string prefix_hex(const KeyPrefix& k) {
  std::string out;
  hex_text(k, out);
  return out;
}

// Writes one JSON object per event, with a "kind" and the fields of that kind. The final else
// branch catches every alternative not tested above, and this table writes it as "Advert".
void write_event(JsonWriter& w, const CompanionEvent& event) {
  w.begin_object();
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, CompanionEvent::SelfInfo>) {
          w.key("kind").string("SelfInfo");
          w.key("name").string(e.info.name);
          w.key("freqMhz").float64(e.info.radio_freq_mhz);
          w.key("bwKhz").float64(e.info.bandwidth_khz);
          w.key("sf").unsigned_integer(e.info.spreading_factor);
        } else if constexpr (std::is_same_v<E, CompanionEvent::Contact>) {
          w.key("kind").string("Contact");
          w.key("name").string(e.contact.name);
          w.key("prefix").string(prefix_hex(e.contact.public_key_prefix));
          w.key("type").unsigned_integer(e.contact.contact_type);
          w.key("lastAdvert").unsigned_integer(e.contact.last_advert);
        } else if constexpr (std::is_same_v<E, CompanionEvent::Battery>) {
          w.key("kind").string("Battery");
          w.key("millivolts").unsigned_integer(e.millivolts);
        } else if constexpr (std::is_same_v<E, CompanionEvent::Message>) {
          w.key("kind").string("Message");
          w.key("text").string(e.text);
          w.key("snrDb").optional_float32(e.snr_db);
          w.key("senderTimestamp").unsigned_integer(e.sender_timestamp);
          w.key("channel");
          // An optional channel or sender is written as JSON null when absent, rather than
          // omitted, so every Message object has the same keys.
          if (e.channel) w.unsigned_integer(*e.channel); else w.null();
          w.key("sender");
          if (e.sender) w.string(prefix_hex(*e.sender)); else w.null();
        } else if constexpr (std::is_same_v<E, CompanionEvent::Other>) {
          w.key("kind").string("Other");
          w.key("code").unsigned_integer(e.code);
        } else if constexpr (std::is_same_v<E, CompanionEvent::ContactsStart>) {
          w.key("kind").string("ContactsStart");
        } else if constexpr (std::is_same_v<E, CompanionEvent::ContactsEnd>) {
          w.key("kind").string("ContactsEnd");
        } else if constexpr (std::is_same_v<E, CompanionEvent::NoMoreMessages>) {
          w.key("kind").string("NoMoreMessages");
        } else if constexpr (std::is_same_v<E, CompanionEvent::MessagesWaiting>) {
          w.key("kind").string("MessagesWaiting");
        } else {
          w.key("kind").string("Advert");
        }
      },
      event.value);
  w.end_object();
}

// Two key prefixes are reused across several payloads, so the cross-check sees the same prefix in
// contacts and in direct messages.
std::vector<std::string> radio_payloads() {
  const KeyPrefix orv{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
  const KeyPrefix hill{0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  std::string self_info = testing::self_info_payload(869525, 250000, 10, "GM4QXZ Home");
  // The odd self info has a non-ASCII UTF-8 name and different frequency, bandwidth and spreading
  // factor, to test how names and numbers are decoded.
  std::string self_odd = testing::self_info_payload(433175, 62500, 12, "N\xC3\xB8" "de 7");
  // Contacts as the firmware sends them: 148 bytes (latitude, longitude and change time follow).
  std::string contact_a = testing::contact_payload(orv, 1, "Orv M7QZX", 1700000000) + std::string(12, '\x5A');
  // The second contact fills the whole name field with 32 bytes. The third has an unknown type 77,
  // an empty name and the largest 32-bit advert time.
  std::string contact_b = testing::contact_payload(hill, 2, std::string(32, 'H'), 0) + std::string(12, '\x00');
  std::string contact_c = testing::contact_payload(hill, 77, "", 4294967295u) + std::string(12, '\x00');
  std::string advert = bytes({0x80}) + std::string(32, '\x11');
  return {
      bytes({0x02, 3, 0, 0, 0}),  // contacts start with its count
      contact_a,
      contact_b,
      contact_c,
      bytes({0x04, 0x10, 0x27, 0, 0}),  // end of contacts with the latest change time
      self_info,
      self_odd,
      bytes({0x0C, 0x41, 0x0F}),
      bytes({0x0C, 0xFF, 0xFF}),
      testing::direct_message_payload(orv, 86399, "Morning all, anyone on the hill?"),
      testing::direct_message_payload(hill, 0, ""),
      testing::channel_message_payload(0, 90000, "Feorin T114: check in from the garden"),
      testing::channel_message_payload(5, 1234567890, "caf\xC3\xA9 \xE2\x9C\x93"),
      bytes({0x0A}),
      advert,
      bytes({0x83}),
  };
}

}  // namespace

// The output has three parts: the encoded command frames, each radio frame with its split payload
// and decoded event, and the same frames joined into one stream together with the payloads split
// from that stream.
int main() {
  JsonWriter w;
  w.begin_object();
  w.key("commands").begin_object();
  w.key("appStart").string(hex(companion_frame(app_start_command())));
  w.key("deviceQuery").string(hex(companion_frame(device_query_command())));
  w.key("getContacts").string(hex(companion_frame(get_contacts_command())));
  w.key("getBattery").string(hex(companion_frame(get_battery_command())));
  w.key("syncNextMessage").string(hex(companion_frame(sync_next_message_command())));
  w.end_object();

  std::string stream;
  w.key("responses").begin_array();
  for (const auto& payload : radio_payloads()) {
    const std::string frame = testing::radio_frame(payload);
    // Every frame is also appended to `stream`, for the stream check below.
    stream += frame;
    std::string buffer = frame;
    // Each frame is split from a buffer of its own. The event is null when no frame is split or
    // when the decoder returns none, and the payload is then an empty string.
    const auto split = next_companion_frame(buffer);
    const auto event = split ? decode_companion_frame(*split) : std::nullopt;
    w.begin_object();
    w.key("frame").string(hex(frame));
    w.key("payload").string(split ? hex(*split) : "");
    w.key("event");
    if (event) write_event(w, *event); else w.null();
    w.end_object();
  }
  w.end_array();

  // The same frames in one stream, with junk between two of them that holds no marker.
  stream.insert(0, bytes({0x00, 0x01, 0x02}));
  w.key("stream").string(hex(stream));
  w.key("streamPayloads").begin_array();
  std::string buffer = stream;
  while (auto p = next_companion_frame(buffer)) w.string(hex(*p));
  w.end_array();
  w.end_object();
  // The JSON text is written without a trailing newline.
  std::fputs(w.str().c_str(), stdout);
  return 0;
}
