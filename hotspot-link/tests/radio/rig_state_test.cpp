/*
 * Tests RigState. apply_reading updates the link, the stored reading and the freshness time, and
 * returns whether a view must be published. The tests also cover reset_link, band_name, and the
 * values snapshot derives, such as the VFO A fallback and staleness after 15 s of silence. They
 * check that radio_tick publishes only when staleness changes, and that the JSON view writes every
 * key in a fixed order with proper escaping.
 */
#include "hotspot-link/radio/rig_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "common/json_writer.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;

// A zero instant serves as the base time for every test here.
const MonoInstant t0{};

// Returns a fresh state that is not a demo. As the first JSON check shows, it is still connecting
// until its first reading.
RigState online_state() {
  RigState s("ic7300", "IC-7300", "OmniRig rig 1", false);
  return s;
}

RigReading usb_reading() {
  RigReading r;
  r.freq_hz = 14195000;
  r.mode = "USB";
  r.transmitting = Tristate::no;
  return r;
}

TEST(RigState, ApplyReadingPublishesOnlyChangesWhileOnlineAndFresh) {
  RigState s = online_state();
  // The first reading, even the empty one, moves connecting to online.
  EXPECT_TRUE(s.apply_reading(RigReading{}, t0));
  EXPECT_EQ(s.link, LinkState::Online);
  EXPECT_TRUE(s.apply_reading(usb_reading(), t0 + 1s));
  // The same values again publish nothing.
  EXPECT_FALSE(s.apply_reading(usb_reading(), t0 + 2s));
  // A keep-alive only moves the last-reading time forward.
  EXPECT_FALSE(s.apply_reading(RigReading::alive(), t0 + 3s));
  EXPECT_EQ(s.last_reading, t0 + 3s);
  // The keep-alive did not replace the stored values.
  EXPECT_EQ(s.reading, usb_reading());

  RigReading vfo = usb_reading();
  vfo.rx_vfo = Vfo::B;
  // A change in any field, here the receive VFO, publishes again.
  EXPECT_TRUE(s.apply_reading(vfo, t0 + 4s));
  EXPECT_EQ(s.reading, vfo);
}

TEST(RigState, AnyReadingRepublishesAStaleOfflineOrConnectingRadio) {
  RigState s = online_state();
  ASSERT_TRUE(s.apply_reading(usb_reading(), t0));
  s.stale = true;  // as the ticker leaves it
  // The values are identical, but the reading still publishes because it clears the stale flag.
  EXPECT_TRUE(s.apply_reading(usb_reading(), t0 + 20s));
  EXPECT_FALSE(s.stale);

  // Resetting clears the reading and its time and keeps the detail text.
  s.reset_link(LinkState::Offline, "The reader stopped.");
  EXPECT_EQ(s.reading, RigReading{});
  EXPECT_FALSE(s.last_reading);
  EXPECT_EQ(s.link_detail, "The reader stopped.");
  // A keep-alive alone is enough to bring the radio back online, and it clears the detail text.
  EXPECT_TRUE(s.apply_reading(RigReading::alive(), t0 + 21s));
  EXPECT_EQ(s.link, LinkState::Online);
  EXPECT_FALSE(s.link_detail);
}

TEST(RigState, BandNames) {
  struct {
    std::uint64_t hz;
    std::optional<std::string_view> band;
  } cases[] = {{14350000, "20m"}, {14350001, std::nullopt}, {1800000, "160m"}, {1799999, std::nullopt},
               {0, std::nullopt},  {432100000, "70cm"},     {50313000, "6m"},  {440000001, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(band_name(c.hz), c.band) << c.hz;
}

TEST(RigState, SnapshotFallsBackToTheDialFrequencyForVfoA) {
  struct {
    std::optional<std::uint64_t> b;
    std::optional<Vfo> rx;
    std::optional<std::uint64_t> a_shown;
  } cases[] = {
      {std::nullopt, std::nullopt, 7074000},
      {7080000, Vfo::B, std::nullopt},
      {7080000, Vfo::A, 7074000},
      {7080000, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    RigState s = online_state();
    RigReading r;
    r.freq_hz = 7074000;
    r.freq_b_hz = c.b;
    r.rx_vfo = c.rx;
    s.apply_reading(r, t0);
    const RadioView v = s.snapshot(t0);
    EXPECT_EQ(v.freq_a_hz, c.a_shown);
    EXPECT_EQ(v.freq_b_hz, c.b);
    // The band always comes from the dial frequency.
    EXPECT_EQ(v.band, "40m");
  }
  // A reading with its own A frequency shows it.
  RigState s = online_state();
  RigReading r;
  r.freq_hz = 7074000;
  r.freq_a_hz = 7000000;
  s.apply_reading(r, t0);
  EXPECT_EQ(s.snapshot(t0).freq_a_hz, 7000000u);
}

TEST(RigState, StaleOnlyWhenOnlineAndSilentForMoreThan15s) {
  RigState s = online_state();
  ASSERT_TRUE(s.apply_reading(usb_reading(), t0));
  // Exactly 15 s of silence is not yet stale, and 1 ms more is.
  EXPECT_FALSE(s.snapshot(t0 + 15s).stale);
  EXPECT_TRUE(s.snapshot(t0 + 15s + 1ms).stale);
  s.reset_link(LinkState::Offline, "gone");
  // An offline radio is never stale, however long it stays silent.
  EXPECT_FALSE(s.snapshot(t0 + 1h).stale);
}

TEST(RigState, TickerPublishesOnlyWhenStalenessChanges) {
  auto state = make_shared_state<RigState>("r", "R", "UDP port 2237", false);
  // A connecting radio has no reading, so the ticker never marks it stale.
  auto other = make_shared_state<RigState>("q", "Q", "UDP port 2238", false);  // stays connecting
  state->value.apply_reading(usb_reading(), t0);
  std::vector<RadioView> published;
  RadioUpdateCallback cb([&](RadioView v) { published.push_back(std::move(v)); });
  MonoInstant now = t0 + 10s;
  const auto clock = [&] { return now; };
  const std::vector<RigStateRef> states{state, other};

  // At 10 s nothing changes. At 16 s one stale view goes out, and at 17 s it is not repeated.
  EXPECT_EQ(radio_tick(states, cb, clock), 0u);
  now = t0 + 16s;
  EXPECT_EQ(radio_tick(states, cb, clock), 1u);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_TRUE(published[0].stale);
  EXPECT_EQ(published[0].id, "r");
  now = t0 + 17s;
  EXPECT_EQ(radio_tick(states, cb, clock), 0u);
  {
    // The shared state is guarded by its mutex, the same way a worker would update it.
    std::lock_guard lock(state->mutex);
    EXPECT_TRUE(state->value.apply_reading(usb_reading(), now));
  }
  // apply_reading already cleared the stale flag and reported its own change, so the ticker sees
  // nothing new.
  EXPECT_EQ(radio_tick(states, cb, clock), 0u);  // fresh again: the flag was already cleared

  // Views come back in the order the states were given.
  const auto views = radio_views(states, now);
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].id, "r");
  EXPECT_EQ(views[1].link, LinkState::Connecting);
}

TEST(RadioViewJson, WritesEveryKeyInOrder) {
  RigState s("demo-hf", "Demo \"HF\" rig", "OmniRig rig 1", true);
  // A fresh state writes null for every value and false for unknown booleans, and the quotes in
  // the name are escaped.
  EXPECT_EQ(radio_view_json(s.snapshot(t0)),
            R"({"id":"demo-hf","name":"Demo \"HF\" rig","source":"OmniRig rig 1","link":"connecting",)"
            R"("linkDetail":null,"freqHz":null,"mode":null,"band":null,"transmitting":false,"rigStatus":null,)"
            R"("rigType":null,"freqAHz":null,"freqBHz":null,"rxVfo":null,"txVfo":null,"split":false,)"
            R"("stale":false,"demo":true})");

  RigReading r;
  r.freq_hz = 14074000;
  r.freq_a_hz = 14074000;
  r.freq_b_hz = 14080000;
  r.mode = "DIG-U";
  r.rig_status = "On-line";
  r.rig_type = "IC-7300";
  r.rx_vfo = Vfo::A;
  r.tx_vfo = Vfo::B;
  r.transmitting = Tristate::yes;
  r.split = Tristate::yes;
  s.apply_reading(r, t0);
  // The band "20m" is derived from the dial frequency.
  EXPECT_EQ(radio_view_json(s.snapshot(t0)),
            R"({"id":"demo-hf","name":"Demo \"HF\" rig","source":"OmniRig rig 1","link":"online",)"
            R"("linkDetail":null,"freqHz":14074000,"mode":"DIG-U","band":"20m","transmitting":true,)"
            R"("rigStatus":"On-line","rigType":"IC-7300","freqAHz":14074000,"freqBHz":14080000,"rxVfo":"A",)"
            R"("txVfo":"B","split":true,"stale":false,"demo":true})");

  // Unknown transmit and split states are written as false.
  r.transmitting = Tristate::unknown;
  r.split = Tristate::unknown;
  s.apply_reading(r, t0);
  const std::string json = radio_view_json(s.snapshot(t0));
  EXPECT_NE(json.find(R"("transmitting":false)"), std::string::npos);
  EXPECT_NE(json.find(R"("split":false)"), std::string::npos);
}

TEST(RadioViewJson, SourceLabels) {
  // Labels name the OmniRig rig number or the UDP port.
  EXPECT_EQ(radio_source_label(RadioSourceConfig::omnirig(2)), "OmniRig rig 2");
  EXPECT_EQ(radio_source_label(RadioSourceConfig::udp(2237)), "UDP port 2237");
}

}  // namespace
}  // namespace harnwick
