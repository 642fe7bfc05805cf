/*
 * Tests MeshState. These tests cover how initial sets up the view from an optional configuration,
 * how apply takes companion events, and how snapshot builds a view for a given current time. apply
 * returns true only when the event changed what the view shows. Contacts from the radio take
 * effect as a whole list between start and end events. Node lists are ordered and capped, and
 * messages are named, timed and capped.
 */
#include "hotspot-link/meshcore/mesh_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harnwick {
namespace {

using E = CompanionEvent;

const KeyPrefix kOrv{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};

// MeshContact fields run in this order: name, last advert time, key prefix, type.
MeshContact contact(std::string name, std::uint8_t type, std::uint32_t advert, KeyPrefix prefix = {}) {
  return MeshContact{std::move(name), advert, prefix, type};
}

// Only the end of a list changes the view. The start and each contact return false.
void install_contacts(MeshState& s, const std::vector<MeshContact>& list) {
  EXPECT_FALSE(s.apply(E{E::ContactsStart{}}));
  for (const auto& c : list) EXPECT_FALSE(s.apply(E{E::Contact{c}}));
  EXPECT_TRUE(s.apply(E{E::ContactsEnd{}}));
}

E direct(KeyPrefix from, std::uint32_t ts, std::string text = "hi") {
  // Message fields run in this order: text, SNR, sender timestamp, channel, sender. A direct
  // message has no channel, and a channel message has no sender.
  return E{E::Message{std::move(text), std::nullopt, ts, std::nullopt, from}};
}

E on_channel(std::uint8_t ch, std::uint32_t ts) { return E{E::Message{"c", 6.0f, ts, ch, std::nullopt}}; }

TEST(MeshState, WithoutConfigurationTheViewIsUnconfigured) {
  const MeshcoreView v = MeshState::initial(std::nullopt, false).snapshot(1000);
  EXPECT_FALSE(v.configured);
  EXPECT_EQ(v.host, std::nullopt);
  EXPECT_EQ(v.port, std::nullopt);
  EXPECT_EQ(v.link, LinkState::Connecting);
  EXPECT_FALSE(v.reads_messages);
  // The second argument true makes the view configured even without a configuration.
  EXPECT_TRUE(MeshState::initial(std::nullopt, true).snapshot(0).configured);

  const MeshcoreView c = MeshState::initial(MeshConfig{"radio.lan", 5001, true}, false).snapshot(0);
  EXPECT_TRUE(c.configured);
  EXPECT_EQ(c.host, "radio.lan");
  EXPECT_EQ(c.port, 5001);
  EXPECT_TRUE(c.reads_messages);
}

TEST(MeshState, ContactListsInstallOnlyWhenComplete) {
  MeshState s = MeshState::initial(MeshConfig{"r", 5000, true}, false);
  // Outside a list a contact and an end change nothing.
  EXPECT_FALSE(s.apply(E{E::Contact{contact("Stray", 1, 5)}}));
  EXPECT_FALSE(s.apply(E{E::ContactsEnd{}}));
  EXPECT_TRUE(s.contacts.empty());

  install_contacts(s, {contact("A", 2, 1), contact("B", 1, 2), contact("C", 1, 3), contact("D", 9, 4)});
  MeshcoreView v = s.snapshot(10);
  EXPECT_EQ(v.contacts, 4u);
  // Type 2 counts as a repeater and type 1 as a companion. Type 9 counts as neither, but it is
  // still a contact.
  EXPECT_EQ(v.repeaters, 1u);
  EXPECT_EQ(v.companions, 2u);

  // A new start discards a list still pending; an empty list clears the contacts.
  EXPECT_FALSE(s.apply(E{E::ContactsStart{}}));
  // The pending list with Lost is thrown away by the next start, so Lost is never shown.
  EXPECT_FALSE(s.apply(E{E::Contact{contact("Lost", 1, 1)}}));
  install_contacts(s, {});
  v = s.snapshot(10);
  EXPECT_EQ(v.contacts, 0u);
  EXPECT_EQ(v.repeaters, 0u);
  EXPECT_EQ(v.companions, 0u);
  EXPECT_TRUE(v.nodes.empty());
}

TEST(MeshState, NodesNewestAdvertFirstStableAndCapped) {
  MeshState s;
  install_contacts(s, {contact("first", 1, 100), contact("second", 2, 0), contact("third", 3, 100),
                       contact("future", 4, 2000), contact("odd", 7, 50)});
  const MeshcoreView v = s.snapshot(1000);
  ASSERT_EQ(v.nodes.size(), 5u);
  // At time 1000 the ages work out like this. An advert at 100 is 900 old, and one at 50 is 950
  // old. One at 2000, which lies in the future, shows 0. An advert time of 0 gives no age and
  // sorts last. Nodes are sorted newest first, and ties keep the radio's order, so first comes
  // before third. Types 1, 2, 3 and 4 show as companion, repeater, room and sensor, and other
  // types show as node.
  const std::vector<MeshNode> want = {
      {"future", "sensor", 0}, {"first", "companion", 900}, {"third", "room", 900},
      {"odd", "node", 950}, {"second", "repeater", std::nullopt}};
  EXPECT_EQ(v.nodes, want);
  EXPECT_EQ(s.contacts[0].name, "first");  // the stored list keeps the radio's order

  std::vector<MeshContact> many;
  // The 35 contacts have adverts 1 to 35. Only the 30 newest are kept as nodes, from n34 (advert
  // 35) down to n5 (advert 6), while the count of contacts stays 35.
  for (std::uint32_t i = 0; i < 35; ++i) many.push_back(contact("n" + std::to_string(i), 2, i + 1));
  install_contacts(s, many);
  const MeshcoreView capped = s.snapshot(100);
  EXPECT_EQ(capped.contacts, 35u);
  ASSERT_EQ(capped.nodes.size(), 30u);
  EXPECT_EQ(capped.nodes.front().name, "n34");
  EXPECT_EQ(capped.nodes.back().name, "n5");
}

TEST(MeshState, MessagesNamedTimedAndCapped) {
  MeshState s;
  EXPECT_TRUE(s.apply(direct(kOrv, 86399)));
  EXPECT_TRUE(s.apply(on_channel(0, 90000)));
  install_contacts(s, {contact("Orv M7QZX", 1, 5, kOrv)});
  EXPECT_TRUE(s.apply(direct(kOrv, 0)));
  EXPECT_TRUE(s.apply(E{E::Message{"x", std::nullopt, 0, std::nullopt, std::nullopt}}));

  const auto& m = s.messages;
  ASSERT_EQ(m.size(), 4u);
  // Messages are listed newest first, with seq counting from 1. Timestamp 86399 gives "23:59", and
  // 90000 wraps past a day to 3600, which gives "01:00". A sender with no known contact shows its
  // prefix in hex. A channel message shows "Channel N".
  EXPECT_EQ(m[3], (MeshMessage{1, "23:59", "a1b2c3d4e5f6", true, "hi", std::nullopt}));
  EXPECT_EQ(m[2], (MeshMessage{2, "01:00", "Channel 0", false, "c", 6.0f}));
  EXPECT_EQ(m[1].from, "Orv M7QZX");  // newer messages from a now known key show its name
  // A message with neither a sender nor a channel shows "?".
  EXPECT_EQ(m[0].from, "?");

  // 4 + 37 gives 41 messages, and only 40 are kept, so seq 1 is dropped. The newest is now seq 41
  // and the oldest is seq 2.
  for (int i = 0; i < 37; ++i) s.apply(on_channel(1, 0));
  ASSERT_EQ(s.messages.size(), 40u);
  EXPECT_EQ(s.messages.front().seq, 41u);
  EXPECT_EQ(s.messages.back().seq, 2u);
  EXPECT_EQ(s.snapshot(0).messages, s.messages);
}

TEST(MeshState, SelfInfoBatteryAndEventsThatChangeNothing) {
  MeshState s;
  EXPECT_TRUE(s.apply(E{E::SelfInfo{MeshSelfInfo{"", 869.525, 250.0, 10}}}));
  EXPECT_TRUE(s.apply(E{E::Battery{3905}}));
  for (const auto& e : {E{E::NoMoreMessages{}}, E{E::MessagesWaiting{}}, E{E::Advert{}}, E{E::Other{0x0D}}}) {
    // None of these events changes the view, so apply returns false for each.
    EXPECT_FALSE(s.apply(e));
  }
  const MeshcoreView v = s.snapshot(0);
  EXPECT_EQ(v.node_name, std::nullopt);  // an empty name shows none, the radio settings still show
  EXPECT_EQ(v.freq_mhz, 869.525);
  EXPECT_EQ(v.bw_khz, 250.0);
  EXPECT_EQ(v.sf, 10);
  EXPECT_EQ(v.battery_mv, 3905);
  // A later self info replaces the earlier one, name included.
  s.apply(E{E::SelfInfo{MeshSelfInfo{"Home", 1.0, 2.0, 7}}});
  EXPECT_EQ(s.snapshot(0).node_name, "Home");
}

}  // namespace
}  // namespace harnwick
