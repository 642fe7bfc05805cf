// The decode listener on real loopback sockets, with the back-off waits recorded instead of slept.
#include "hotspot-link/decodes/udp_listener.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_udp.h"
#include "view_log.h"
#include "wsjtx_datagram.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;

// Leading zeros, signs, blanks, trailing text, empty parts, octets over 255 and names are all
// refused. In these cases only a first octet of 224 to 239 counts as multicast.
TEST(UdpListener, Ipv4AddressForms) {
  struct {
    const char* host;
    bool ok;
    bool multicast;
  } cases[] = {
      {"127.0.0.1", true, false},       {"0.0.0.0", true, false},        {"239.255.0.1", true, true},
      {"224.0.0.1", true, true},        {"223.255.255.255", true, false}, {"240.0.0.1", true, false},
      {"255.255.255.255", true, false}, {"01.2.3.4", false, false},      {"1.2.3.04", false, false},
      {"1.2.3", false, false},          {"1.2.3.4.5", false, false},     {"256.1.1.1", false, false},
      {"1..2.3", false, false},         {"", false, false},              {"localhost", false, false},
      {"+1.2.3.4", false, false},       {"1.2.3.4x", false, false},      {" 1.2.3.4", false, false},
      {"1.2.3.", false, false},         {"1000.2.3.4", false, false},    {"0001.2.3.4", false, false},
  };
  for (const auto& c : cases) {
    const auto a = parse_ipv4_dotted(c.host);
    EXPECT_EQ(a.has_value(), c.ok) << c.host;
    if (a) {
      // Multicast is checked only for forms that parsed.
      EXPECT_EQ(is_multicast(*a), c.multicast) << c.host;
    }
  }
  EXPECT_EQ(parse_ipv4_dotted("192.168.1.20"), (Ipv4Address{192, 168, 1, 20}));
}

using Published = ViewLog<UdpView>;

TEST(UdpListener, CollectsTheNewest60DecodesFromASender) {
  const std::uint16_t port = free_udp_port();
  ASSERT_NE(port, 0);
  Published p;
  auto worker = start_udp_listener(UdpConfig{" 127.0.0.1 ", port}, false, p.callback());
  ASSERT_TRUE(wait_until([&] { return udp_view(*worker).link == LinkState::Online; }));

  std::string oversize = wsjtx_decode("WSJT-X", true, 0, 0, 0, 0, "~", "TOO LARGE");
  // Padded to 4097 bytes, this datagram yields no decode: "CQ TEST 1" becomes seq 1.
  oversize.resize(4097, '\0');
  ASSERT_TRUE(send_loopback(port, oversize));
  ASSERT_TRUE(send_loopback(port, "not a WSJT-X datagram at all"));
  // The junk datagram is ignored. The status sets the dial to 7074000 Hz, from which the view
  // derives the band "40m".
  ASSERT_TRUE(send_loopback(port, wsjtx_status("WSJT-X", 7074000, "FT8", false)));
  // 61 decodes into a list of 60: "CQ TEST 1" (seq 1) drops out and the newest is at the front.
  for (std::uint32_t i = 1; i <= 61; ++i) {
    ASSERT_TRUE(send_loopback(port, wsjtx_decode("WSJT-X", true, 45000000 + 15000 * i, -int(i), 0.1, 1000 + i, "~",
                                                 "CQ TEST " + std::to_string(i))));
  }
  // Delivery runs on the listener's thread, so the test polls until seq 61 is at the front.
  ASSERT_TRUE(wait_until([&] {
    const UdpView v = udp_view(*worker);
    return !v.decodes.empty() && v.decodes.front().seq == 61;
  }));
  const UdpView v = udp_view(*worker);
  EXPECT_TRUE(v.configured);
  EXPECT_EQ(v.host, "127.0.0.1");
  EXPECT_EQ(v.port, port);
  EXPECT_EQ(v.program, "WSJT-X");
  EXPECT_EQ(v.dial_hz, 7074000u);
  EXPECT_EQ(v.band, "40m");
  ASSERT_EQ(v.decodes.size(), 60u);
  EXPECT_EQ(v.decodes.front().message, "CQ TEST 61");
  EXPECT_EQ(v.decodes.back().message, "CQ TEST 2");  // the oversize one never arrived: seq 1 is "CQ TEST 1"
  EXPECT_EQ(v.decodes.back().seq, 2u);
  // Every change was published, in order, the last one equal to the view.
  EXPECT_EQ(p.last()->decodes, v.decodes);

  worker->stop();
  worker->stop();  // twice is harmless
  // stop() joins and clears the threads; the second call finds none.
  EXPECT_TRUE(worker->threads.empty());
}

// Records each back-off wait, never sleeps; `on_wait` runs first (with the wait's number).
struct RecordedWaits {
  std::mutex mutex;
  std::vector<std::chrono::nanoseconds> waits;
  std::function<bool(std::size_t)> on_wait;  // false: report a stop

  // The listener thread calls the wait while the test thread may read `waits`, so each push
  // happens under the mutex. on_wait gets the zero-based number of this wait, counted before its
  // push.
  WorkerClock clock() {
    return WorkerClock{[] { return std::chrono::steady_clock::now(); },
                       [this](const StopFlag& stop, std::chrono::nanoseconds d) {
                         std::size_t n;
                         {
                           std::lock_guard lock(mutex);
                           n = waits.size();
                           waits.push_back(d);
                         }
                         return on_wait(n) && !stop.load();
                       }};
  }
};

// "localhost" is no dotted address, so every attempt fails. The back-off doubles from 2 s and is
// capped at 30 s (16 → 32 → 30). on_wait refuses at n = 6, so seven waits are recorded.
TEST(UdpListener, AHostThatIsNoAddressFailsEveryAttemptWithGrowingBackOff) {
  auto state = make_shared_state<UdpState>();
  Published p;
  RecordedWaits rec;
  rec.on_wait = [](std::size_t n) { return n < 6; };
  StopFlag stop{false};
  // Runs on the test thread and returns once a wait reports a stop.
  run_udp_listener(UdpConfig{"localhost", 2237}, state, stop, p.callback(), UdpListenerTiming{}, rec.clock());
  EXPECT_EQ(rec.waits, (std::vector<std::chrono::nanoseconds>{2s, 4s, 8s, 16s, 30s, 30s, 30s}));
  const auto v = p.last();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->link, LinkState::Offline);
  EXPECT_EQ(v->link_detail,
            "Could not listen on localhost:2237 (not an IPv4 address). Another program may be using that port, or "
            "localhost is not an address of this PC; choose a different port or address.");
}

TEST(UdpListener, APortInUseIsRetriedAndABoundAttemptWaitsTwoSeconds) {
  const std::uint16_t port = free_udp_port();
  ASSERT_NE(port, 0);
  auto blocker = UdpSocket::open();
  ASSERT_TRUE(blocker.ok());
  ASSERT_TRUE(blocker.value().bind(kIpv4Loopback, port).ok());
  std::optional<UdpSocket> held(std::move(blocker).value());

  auto state = make_shared_state<UdpState>();
  Published p;
  RecordedWaits rec;
  StopFlag stop{false};
  rec.on_wait = [&](std::size_t n) {
    // n == 1 is the second wait (4 s). Freeing the port there lets the third attempt bind.
    if (n == 1) held.reset();  // the other program lets the port go
    return true;
  };
  std::thread t([&] { run_udp_listener(UdpConfig{"127.0.0.1", port}, state, stop, p.callback(), UdpListenerTiming{}, rec.clock()); });
  ASSERT_TRUE(wait_until([&] {
    // The listener thread writes the state, so it is read only under its mutex.
    std::lock_guard lock(state->mutex);
    return state->value.link == LinkState::Online;
  }));
  {
    const auto views = p.views();
    ASSERT_GE(views.size(), 3u);
    // The failure text carries the system's reason, here "Address already in use".
    EXPECT_EQ(views[0].link_detail, "Could not listen on 127.0.0.1:" + std::to_string(port) +
                                          " (Address already in use). Another program may be using that port, or "
                                          "127.0.0.1 is not an address of this PC; choose a different port or address.");
    EXPECT_EQ(views.back().link, LinkState::Online);
    EXPECT_FALSE(views.back().link_detail);
  }
  stop.store(true);
  t.join();
  // The third recorded wait, 2 s, follows the bound attempt, so the back-off starts again from its
  // first step.
  EXPECT_EQ(rec.waits, (std::vector<std::chrono::nanoseconds>{2s, 4s, 2s}));
}

TEST(UdpListener, WithoutConfigurationOnlyTheTickerRuns) {
  Published p;
  auto worker = start_udp_listener(std::nullopt, false, p.callback());
  // With no configuration, only the ticker thread runs and no socket is opened.
  EXPECT_EQ(worker->threads.size(), 1u);
  const UdpView v = udp_view(*worker);
  EXPECT_FALSE(v.configured);
  EXPECT_EQ(v.link, LinkState::Connecting);
  EXPECT_FALSE(v.host);
  EXPECT_FALSE(v.port);
  worker->stop();
  // Nothing is published before stop, so no view was logged.
  EXPECT_FALSE(p.last());
}

}  // namespace
}  // namespace harnwick
