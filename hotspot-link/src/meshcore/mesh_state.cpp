/*
 * Keeps the radio-side picture of the mesh and turns it into views. apply folds each decoded
 * CompanionEvent into the state and reports whether anything shown changed. snapshot copies the
 * state into a MeshcoreView and ranks contacts by newest advert first. The client and the demo
 * hold the shared state's mutex around both calls.
 */
#include "hotspot-link/meshcore/mesh_state.h"

#include <algorithm>
#include <chrono>
#include <type_traits>

namespace harnwick {

namespace {

constexpr std::uint8_t kCompanionType = 1;
constexpr std::uint8_t kRepeaterType = 2;

std::string node_kind(std::uint8_t type) {
  switch (type) {
    case 1: return "companion";
    case 2: return "repeater";
    case 3: return "room";
    case 4: return "sensor";
    default: return "node";
  }
}

void two_digits(unsigned v, std::string& out) {
  out.push_back(static_cast<char>('0' + v / 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

// HH:MM of a Unix timestamp taken as UTC.
std::string time_of_day(std::uint32_t timestamp) {
  // For example, 1700000000 leaves 80000 s into the day, which is 22 hours and 13 minutes, so
  // "22:13".
  const unsigned s = timestamp % 86400;
  std::string out;
  two_digits(s / 3600, out);
  out.push_back(':');
  two_digits((s / 60) % 60, out);
  return out;
}

}  // namespace

// Without a config the host stays empty, so snapshot reports unconfigured unless demo is set.
MeshState MeshState::initial(const std::optional<MeshConfig>& config, bool demo) {
  MeshState s;
  if (config) {
    s.host = config->host;
    s.port = config->port;
    s.read_messages = config->read_messages;
  }
  s.demo = demo;
  return s;
}

// Returns true only for events that change what snapshot shows. Contacts gather in
// pending_contacts between ContactsStart and ContactsEnd and replace contacts in one step, so a
// half-received list is never shown. A Contact or ContactsEnd with no start before it is ignored.
bool MeshState::apply(const CompanionEvent& event) {
  return std::visit(
      [this](const auto& e) -> bool {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, CompanionEvent::SelfInfo>) {
          self_info = e.info;
          return true;
        } else if constexpr (std::is_same_v<E, CompanionEvent::ContactsStart>) {
          pending_contacts.emplace();
          return false;
        } else if constexpr (std::is_same_v<E, CompanionEvent::Contact>) {
          if (pending_contacts) pending_contacts->push_back(e.contact);
          return false;
        } else if constexpr (std::is_same_v<E, CompanionEvent::ContactsEnd>) {
          if (!pending_contacts) return false;
          contacts = std::move(*pending_contacts);
          pending_contacts.reset();
          return true;
        } else if constexpr (std::is_same_v<E, CompanionEvent::Battery>) {
          battery_mv = e.millivolts;
          return true;
        } else if constexpr (std::is_same_v<E, CompanionEvent::Message>) {
          MeshMessage m;
          // seq keeps rising with each message, even after older messages are cut off.
          m.seq = ++message_counter;
          if (e.sender) {
            // The sender is named by a matching contact, else by the prefix in hex. A message with
            // no sender is "Channel N" when it has a channel, else "?".
            const auto known = std::find_if(contacts.begin(), contacts.end(), [&](const MeshContact& c) {
              return c.public_key_prefix == *e.sender;
            });
            if (known != contacts.end()) {
              m.from = known->name;
            } else {
              hex_text(*e.sender, m.from);
            }
          } else if (e.channel) {
            m.from = "Channel " + std::to_string(*e.channel);
          } else {
            m.from = "?";
          }
          m.time = time_of_day(e.sender_timestamp);
          m.direct = !e.channel.has_value();
          m.text = e.text;
          m.snr_db = e.snr_db;
          // Newest first; past kMaxMeshMessages the oldest, at the back, are dropped.
          messages.insert(messages.begin(), std::move(m));
          if (messages.size() > kMaxMeshMessages) messages.resize(kMaxMeshMessages);
          return true;
        } else {
          return false;  // NoMoreMessages, MessagesWaiting, Advert, Other
        }
      },
      event.value);
}

MeshcoreView MeshState::snapshot(std::uint64_t now_unix_s) const {
  MeshcoreView v;
  v.configured = host.has_value() || demo;
  v.host = host;
  if (host) v.port = port;
  v.link = link;
  v.link_detail = link_detail;
  if (self_info) {
    if (!self_info->name.empty()) v.node_name = self_info->name;
    v.freq_mhz = self_info->radio_freq_mhz;
    v.bw_khz = self_info->bandwidth_khz;
    v.sf = self_info->spreading_factor;
  }
  v.battery_mv = battery_mv;
  v.contacts = static_cast<std::uint32_t>(contacts.size());
  for (const auto& c : contacts) {
    if (c.contact_type == kRepeaterType) ++v.repeaters;
    if (c.contact_type == kCompanionType) ++v.companions;
  }
  std::vector<MeshContact> ordered = contacts;
  // The sort is stable, so equal advert times keep the radio's order. A zero (never heard) advert
  // sorts last.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const MeshContact& a, const MeshContact& b) { return a.last_advert > b.last_advert; });
  v.nodes = mesh_node_views(ordered, kMaxMeshNodes, now_unix_s);
  v.messages = messages;
  v.reads_messages = host.has_value() && read_messages;
  v.demo = demo;
  return v;
}

std::vector<MeshNode> mesh_node_views(const std::vector<MeshContact>& contacts, std::size_t limit,
                                      std::uint64_t now_unix_s) {
  std::vector<MeshNode> out;
  for (const auto& c : contacts) {
    if (out.size() >= limit) break;
    MeshNode n;
    n.name = c.name;
    n.kind = node_kind(c.contact_type);
    // A zero advert time leaves heard_ago_s unset, and an advert later than now counts as 0
    // seconds ago.
    if (c.last_advert != 0) n.heard_ago_s = now_unix_s >= c.last_advert ? now_unix_s - c.last_advert : 0;
    out.push_back(std::move(n));
  }
  return out;
}

void hex_text(const KeyPrefix& bytes, std::string& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const auto b : bytes) {
    // Two lowercase hex digits per byte, high nibble first: 0xA5 gives "a5".
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
}

std::uint64_t unix_now() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Times before the epoch read as 0.
  return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

}  // namespace harnwick
