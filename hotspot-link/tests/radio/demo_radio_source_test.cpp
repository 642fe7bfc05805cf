/*
 * Tests DemoRadioSource without real time passing. Each run gets a pause callback that records
 * every wait it is asked for and decides whether the run goes on, so each run is short and gives
 * the same result every time. The tests check the readings for rig indices 0 and 1, how the speed
 * scales every pause, and that a stop flag already set ends the run before any reading is emitted.
 */
#include "hotspot-link/radio/demo_radio_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace harnwick {
namespace {

using namespace std::chrono_literals;

// Runs a demo rig with a pause that records and never sleeps, for `pauses` pauses.
std::vector<RigReading> play(std::uint64_t index, double speed, std::size_t pauses,
                             std::vector<std::chrono::nanoseconds>* waits = nullptr) {
  std::vector<RigReading> out;
  std::size_t n = 0;
  // The source emits a reading and then pauses. The callback returns false on its `pauses`-th
  // call, which ends the run, so a run yields exactly `pauses` readings. With pauses=4 this gives
  // four readings and four waits.
  DemoRadioSource source(speed, index, [&](const StopFlag&, std::chrono::nanoseconds d) {
    if (waits) waits->push_back(d);
    return ++n < pauses;
  });
  StopFlag stop{false};
  // A run ended by its pause is not an error, so the result must be empty.
  EXPECT_FALSE(source.run(stop, [&](const RigReading& r) { out.push_back(r); }));
  return out;
}

TEST(DemoRadioSource, FirstRigReceivesAndTransmitsOnVfoAWithoutSplit) {
  std::vector<std::chrono::nanoseconds> waits;
  const auto r = play(0, 1.0, 4, &waits);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].freq_hz, 14074000u);
  EXPECT_EQ(r[0].freq_a_hz, 14074000u);
  EXPECT_EQ(r[0].freq_b_hz, 14080000u);
  EXPECT_EQ(r[0].mode, "DIG-U");
  EXPECT_EQ(r[0].rig_status, "On-line");
  EXPECT_EQ(r[0].rig_type, "Demo rig");
  EXPECT_EQ(r[0].transmitting, Tristate::no);
  EXPECT_EQ(r[0].split, Tristate::no);
  EXPECT_EQ(r[1].transmitting, Tristate::yes);
  EXPECT_EQ(r[1].tx_vfo, Vfo::A);
  EXPECT_EQ(r[2], r[0]);
  EXPECT_EQ(r[3].freq_hz, 7074000u);  // the next entry
  // Each entry yields three readings, receive then transmit then receive again, with pauses of 15
  // s, 13 s and 15 s. The fourth wait belongs to the next entry.
  EXPECT_EQ(waits, (std::vector<std::chrono::nanoseconds>{15s, 13s, 15s, 15s}));
}

TEST(DemoRadioSource, SecondRigWorksSplitAndTransmitsOnVfoB) {
  const auto r = play(1, 1.0, 12);
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(r[0].freq_hz, 7074000u);
  EXPECT_EQ(r[0].split, Tristate::yes);
  EXPECT_EQ(r[0].tx_vfo, Vfo::A);
  EXPECT_EQ(r[1].tx_vfo, Vfo::B);
  EXPECT_EQ(r[1].rx_vfo, Vfo::A);
  EXPECT_EQ(r[3].freq_hz, 14195000u);
  EXPECT_EQ(r[3].mode, "USB");
  EXPECT_EQ(r[6].freq_hz, 3573000u);
  EXPECT_EQ(r[9].freq_hz, 14074000u);  // wraps after four entries
  // In every reading of this rig, VFO B sits 6 kHz above VFO A.
  for (const auto& x : r) EXPECT_EQ(*x.freq_b_hz, *x.freq_a_hz + 6000);
}

TEST(DemoRadioSource, SpeedDividesEveryPauseAndAStopEndsTheRun) {
  std::vector<std::chrono::nanoseconds> waits;
  play(0, 1000.0, 3, &waits);
  // At speed 1000 each pause is divided by 1000, so 15 s becomes 15 ms and 13 s becomes 13 ms.
  EXPECT_EQ(waits, (std::vector<std::chrono::nanoseconds>{15ms, 13ms, 15ms}));

  // The real pause: a stop set from the start returns success before anything is emitted.
  DemoRadioSource source(1.0, 0);
  StopFlag stop{true};
  bool emitted = false;
  // Built without a pause callback, the source uses its own pause, which must also see the stop
  // flag.
  EXPECT_FALSE(source.run(stop, [&](const RigReading&) { emitted = true; }));
  EXPECT_FALSE(emitted);
}

}  // namespace
}  // namespace harnwick
