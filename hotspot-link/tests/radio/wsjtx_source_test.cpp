// WsjtxSource on real loopback sockets, alone and under the radio family.
#include "hotspot-link/radio/wsjtx_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hotspot-link/radio/radio_workers.h"
#include "loopback_udp.h"
#include "view_log.h"
#include "wsjtx_datagram.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;

using Views = ViewLog<RadioView>;

// Runs the source end to end through start_radios on a free loopback port and records every
// RadioView the callback publishes.
TEST(WsjtxSource, StatusDatagramsReachTheRadioView) {
  const std::uint16_t port = free_udp_port();
  ASSERT_NE(port, 0);
  RadioConfig config;
  config.id = "ft8";
  config.name = "FT8 rig";
  config.source = RadioSourceConfig::udp(port);
  Views views;
  auto runner = start_radios({config}, false, views.callback());

  // Online as soon as the port is open, before any datagram.
  ASSERT_TRUE(wait_until([&] { return views.any([](const RadioView& v) { return v.link == LinkState::Online; }); }));
  // The source label names the configured UDP port.
  EXPECT_EQ(views.last()->source, "UDP port " + std::to_string(port));
  EXPECT_FALSE(views.last()->freq_hz);

  // Not WSJT-X, too large for the buffer, and a Decode (a keep-alive): no change shown.
  std::string wrong_magic = wsjtx_status("WSJT-X", 7074000, "FT8", false);
  // Zeroing the first byte breaks the magic, so the datagram is not taken as WSJT-X.
  wrong_magic[0] = 0;
  ASSERT_TRUE(send_loopback(port, wrong_magic));
  std::string oversize = wsjtx_status("WSJT-X", 3573000, "FT8", false);
  // A valid Status padded with zeros to 5000 bytes, so only its size keeps it from being read.
  oversize.resize(5000, '\0');
  ASSERT_TRUE(send_loopback(port, oversize));
  ASSERT_TRUE(send_loopback(port, wsjtx_decode("WSJT-X", true, 0, -5, 0.1, 900, "~", "CQ K1ABC FN42")));
  // The only datagram in this batch that should change the view; the check at the end proves the
  // earlier frequencies never appeared.
  ASSERT_TRUE(send_loopback(port, wsjtx_status("WSJT-X", 14074000, "FT8", true)));

  ASSERT_TRUE(wait_until([&] { return views.any([](const RadioView& v) { return v.freq_hz.has_value(); }); }));
  const RadioView v = *views.last();
  EXPECT_EQ(v.freq_hz, 14074000u);
  EXPECT_EQ(v.mode, "FT8");
  // The band is derived from the dial frequency: 14074000 Hz gives "20m".
  EXPECT_EQ(v.band, "20m");
  EXPECT_TRUE(v.transmitting);
  EXPECT_FALSE(v.split);
  EXPECT_FALSE(views.any([](const RadioView& x) { return x.freq_hz == 7074000u || x.freq_hz == 3573000u; }));

  // The same status again changes nothing; the radio is still online.
  const std::size_t before = views.size();
  ASSERT_TRUE(send_loopback(port, wsjtx_status("WSJT-X", 14074000, "FT8", true)));
  ASSERT_TRUE(send_loopback(port, wsjtx_status("WSJT-X", 14074000, "FT8", false)));
  ASSERT_TRUE(wait_until([&] { return !views.last()->transmitting; }));
  // The repeated identical Status publishes nothing, so only the transmit change adds a view:
  // exactly one more.
  EXPECT_EQ(views.size(), before + 1);

  runner->stop();
  // The state snapshot after stop still reads Online, because stopping publishes no offline view.
  const auto snapshot = radio_views(runner->states, std::chrono::steady_clock::now());
  ASSERT_EQ(snapshot.size(), 1u);
  EXPECT_EQ(snapshot[0].link, LinkState::Online);  // a stop publishes nothing more
}

TEST(WsjtxSource, SecondSourceOnTheSamePortFailsWithThePortSentence) {
  const std::uint16_t port = free_udp_port();
  ASSERT_NE(port, 0);
  WsjtxSource first(port);
  StopFlag stop_first{false};
  std::atomic<bool> bound{false};
  SessionResult first_result = SourceError{"not ended", FailureKind::other};
  // The first emit marks that the source is listening, which happens once its port is bound.
  std::thread t([&] { first_result = first.run(stop_first, [&](const RigReading&) { bound = true; }); });
  ASSERT_TRUE(wait_until([&] { return bound.load(); }));

  WsjtxSource second(port);
  StopFlag stop_second{false};
  // A source that cannot bind must return the error without emitting any reading.
  const SessionResult result = second.run(stop_second, [](const RigReading&) { ADD_FAILURE() << "no reading"; });
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (SourceError{"Could not listen on UDP port " + std::to_string(port) +
                                      " (Address already in use). Another program may be using it; choose a "
                                      "different port.",
                                  FailureKind::other}));

  // A stop ends the blocked session with success, and the port is free again afterwards.
  stop_first.store(true);
  t.join();
  // A session ended by the stop flag returns no error.
  EXPECT_FALSE(first_result);
  bool again = false;
  StopFlag stop_again{false};
  // Once the first source has released the port, the second binds and emits; its callback sets its
  // own stop flag so the run ends.
  std::thread t2([&] { (void)second.run(stop_again, [&](const RigReading&) { again = true; stop_again = true; }); });
  t2.join();
  EXPECT_TRUE(again);
}

TEST(WsjtxSource, StopAlreadySetBindsNothing) {
  StopFlag stop{true};
  WsjtxSource source(free_udp_port());
  bool emitted = false;
  // With the flag already set, run returns success before emitting anything.
  EXPECT_FALSE(source.run(stop, [&](const RigReading&) { emitted = true; }));
  EXPECT_FALSE(emitted);
}

}  // namespace
}  // namespace harnwick
