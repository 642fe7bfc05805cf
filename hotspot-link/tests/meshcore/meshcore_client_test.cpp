#include "hotspot-link/meshcore/meshcore_client.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_companion_radio.h"
#include "radio_payloads.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;
using testing::bytes;
using testing::FakeCompanionRadio;

const KeyPrefix kOrv{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
const KeyPrefix kHill{1, 2, 3, 4, 5, 6};

// Every view the client publishes, with a way to wait for one.
class Published {
 public:
  MeshcoreUpdateCallback callback() {
    return MeshcoreUpdateCallback([this](MeshcoreView v) {
      std::lock_guard lock(mu_);
      views_.push_back(std::move(v));
      cv_.notify_all();
    });
  }

  // The first view (from the start) that passes `pred`; none after 20 s (a hang guard).
  std::optional<MeshcoreView> wait_for(const std::function<bool(const MeshcoreView&)>& pred) {
    std::unique_lock lock(mu_);
    std::optional<MeshcoreView> found;
    cv_.wait_for(lock, 20s, [&] {
      for (const auto& v : views_) {
        if (pred(v)) {
          found = v;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  std::vector<MeshcoreView> all() {
    std::lock_guard lock(mu_);
    return views_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<MeshcoreView> views_;
};

auto offline_with(std::string detail) {
  return [detail](const MeshcoreView& v) { return v.link == LinkState::Offline && v.link_detail == detail; };
}

// The client on its own thread, with the back-off waits recorded instead of slept: the first
// `waits_allowed` waits return at once, the next one ends the thread.
class ClientRun {
 public:
  ClientRun(MeshConfig config, MeshcoreTiming timing, int waits_allowed)
      : state_(make_shared_state<MeshState>(MeshState::initial(config, false))) {
    WorkerClock clock{[] { return std::chrono::steady_clock::now(); },
                      [this, waits_allowed](const StopFlag& stop, std::chrono::nanoseconds d) {
                        std::lock_guard lock(waits_mu_);
                        waits_.push_back(d);
                        return !stop.load() && static_cast<int>(waits_.size()) <= waits_allowed;
                      }};
    thread_ = std::thread([this, config, timing, clock] {
      run_meshcore_client(config, state_, stop_, published.callback(), timing, clock);
    });
  }
  ~ClientRun() { finish(); }

  // Stops the client and waits for its thread.
  void finish() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  // Waits for the thread to end by itself (after its last allowed wait).
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  std::vector<std::chrono::nanoseconds> waits() {
    std::lock_guard lock(waits_mu_);
    return waits_;
  }

  Published published;

 private:
  SharedMeshState state_;
  StopFlag stop_{false};
  std::mutex waits_mu_;
  std::vector<std::chrono::nanoseconds> waits_;
  std::thread thread_;
};

MeshcoreTiming quick_timing() {
  MeshcoreTiming t;
  t.receive_timeout = 50ms;
  t.connect_timeout = 5000ms;
  return t;
}

MeshConfig local_radio(const FakeCompanionRadio& radio, bool read_messages) {
  return MeshConfig{"127.0.0.1", radio.port(), read_messages};
}

// Reads the start-up commands and checks them and their order.
void expect_startup(FakeCompanionRadio& radio, bool read_messages) {
  EXPECT_EQ(radio.next_command(), app_start_command());
  EXPECT_EQ(radio.next_command(), device_query_command());
  EXPECT_EQ(radio.next_command(), get_contacts_command());
  EXPECT_EQ(radio.next_command(), get_battery_command());
  if (read_messages) {
    EXPECT_EQ(radio.next_command(), sync_next_message_command());
  }
}

TEST(MeshcoreClient, StartupContactsAdvertAndMessagesWithReadingOn) {
  FakeCompanionRadio radio;
  ClientRun client(MeshConfig{"  127.0.0.1 ", radio.port(), true}, quick_timing(), 0);
  ASSERT_TRUE(radio.accept());
  expect_startup(radio, true);

  radio.send_frame(testing::self_info_payload(869525, 250000, 10, "Home Node"));
  radio.send_frame(bytes({0x02}));
  radio.send_frame(testing::contact_payload(kOrv, 1, "Orv M7QZX", 0));
  radio.send_frame(testing::contact_payload(kHill, 2, "Hill", 0));
  radio.send_frame(bytes({0x04}));
  radio.send_frame(bytes({0x0C, 0x41, 0x0F}));
  const auto ready = client.published.wait_for([](const MeshcoreView& v) { return v.battery_mv && v.contacts == 2; });
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->link, LinkState::Online);
  EXPECT_EQ(ready->node_name, "Home Node");
  EXPECT_EQ(ready->battery_mv, 3905);
  EXPECT_EQ(client.published.all().front().link, LinkState::Connecting);

  radio.send_frame(bytes({0x80}));  // an advert fetches the contact list again
  EXPECT_EQ(radio.next_command(), get_contacts_command());
  radio.send_frame(bytes({0x83}));  // waiting messages are fetched one by one
  EXPECT_EQ(radio.next_command(), sync_next_message_command());
  radio.send_frame(testing::direct_message_payload(kOrv, 86399, "Morning"));
  EXPECT_EQ(radio.next_command(), sync_next_message_command());
  radio.send_frame(bytes({0x0A}));
  EXPECT_EQ(radio.next_command(300ms), std::nullopt);  // no more messages: nothing is asked

  const auto message = client.published.wait_for([](const MeshcoreView& v) { return !v.messages.empty(); });
  ASSERT_TRUE(message);
  EXPECT_EQ(message->messages[0], (MeshMessage{1, "23:59", "Orv M7QZX", true, "Morning", std::nullopt}));
  EXPECT_TRUE(message->reads_messages);
}

TEST(MeshcoreClient, WithReadingOffNoMessageIsEverTakenOffTheRadio) {
  FakeCompanionRadio radio;
  MeshcoreTiming timing = quick_timing();
  timing.poll_period = 200ms;
  ClientRun client(local_radio(radio, false), timing, 0);
  ASSERT_TRUE(radio.accept());
  expect_startup(radio, false);

  radio.send_frame(bytes({0x83}));
  radio.send_frame(testing::direct_message_payload(kOrv, 0, "one"));
  radio.send_frame(testing::channel_message_snr_payload(-10, 0, 0, "two"));
  const auto got = client.published.wait_for([](const MeshcoreView& v) { return v.messages.size() == 2; });
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->reads_messages);

  // Everything sent after the messages arrived, up to two further polls, is contacts and battery.
  int polls = 0;
  while (polls < 2) {
    const auto command = radio.next_command();
    ASSERT_TRUE(command);
    ASSERT_TRUE(*command == get_contacts_command() || *command == get_battery_command())
        << "unexpected command " << static_cast<int>((*command)[0]);
    if (*command == get_battery_command()) ++polls;
  }
}

TEST(MeshcoreClient, RadioClosingTheConnection) {
  FakeCompanionRadio radio;
  ClientRun client(local_radio(radio, true), quick_timing(), 0);
  ASSERT_TRUE(radio.accept());
  expect_startup(radio, true);
  radio.drop_client();
  EXPECT_TRUE(client.published.wait_for(offline_with("The radio closed the connection.")));
  client.join();
  EXPECT_EQ(client.waits(), std::vector<std::chrono::nanoseconds>{3s});
}

TEST(MeshcoreClient, SilentRadio) {
  FakeCompanionRadio radio;
  MeshcoreTiming timing = quick_timing();
  timing.silence_limit = 300ms;
  ClientRun client(local_radio(radio, true), timing, 0);
  ASSERT_TRUE(radio.accept());
  EXPECT_TRUE(client.published.wait_for(offline_with("The radio stopped answering.")));
}

TEST(MeshcoreClient, JunkIsSkippedAndTheConnectionStays) {
  FakeCompanionRadio radio;
  ClientRun client(local_radio(radio, true), quick_timing(), 0);
  ASSERT_TRUE(radio.accept());
  expect_startup(radio, true);
  radio.send_bytes(std::string(100, '\x01'));
  radio.send_frame(bytes({0x0C, 0x41, 0x0F}));
  ASSERT_TRUE(client.published.wait_for([](const MeshcoreView& v) { return v.battery_mv == 3905; }));

  // 2 MB of junk with markers whose lengths are refused, then one good frame.
  std::string junk(64 * 1024, '\x22');
  for (std::size_t i = 0; i < junk.size(); i += 1000) junk.replace(i, 3, bytes({0x3E, 0x00, 0x20}));
  for (int i = 0; i < 32; ++i) radio.send_bytes(junk);
  radio.send_frame(bytes({0x0C, 0xA0, 0x0F}));
  const auto after = client.published.wait_for([](const MeshcoreView& v) { return v.battery_mv == 4000; });
  ASSERT_TRUE(after);
  EXPECT_EQ(after->link, LinkState::Online);
  for (const auto& v : client.published.all()) EXPECT_NE(v.link, LinkState::Offline);
}

TEST(MeshcoreClient, BackOffDoublesToThirtyAndIsNeverReset) {
  FakeCompanionRadio radio;
  ClientRun client(local_radio(radio, true), quick_timing(), 5);
  ASSERT_TRUE(radio.accept());
  expect_startup(radio, true);  // read everything, so that closing is orderly
  radio.send_frame(bytes({0x0D}));  // a code we do not use still brings the link online
  ASSERT_TRUE(client.published.wait_for([](const MeshcoreView& v) { return v.link == LinkState::Online; }));
  radio.close_listener();
  radio.drop_client();
  client.join();
  EXPECT_EQ(client.waits(), (std::vector<std::chrono::nanoseconds>{3s, 6s, 12s, 24s, 30s, 30s}));
  const std::string refused = "Cannot reach 127.0.0.1:" + std::to_string(radio.port()) +
                              ": Connection refused. Is the radio on, on WiFi, and not already connected to another app?";
  EXPECT_TRUE(client.published.wait_for(offline_with(refused)));
  EXPECT_TRUE(client.published.wait_for(offline_with("The radio closed the connection.")));
}

TEST(MeshcoreClient, IPv6AddressIsShownInBrackets) {
  std::uint16_t port = 0;
  {
    FakeCompanionRadio closed;  // a port nobody listens on any more
    port = closed.port();
  }
  ClientRun client(MeshConfig{"::1", port, true}, quick_timing(), 0);
  client.join();
  const auto views = client.published.all();
  ASSERT_FALSE(views.empty());
  ASSERT_TRUE(views.back().link_detail);
  EXPECT_EQ(views.back().link_detail->rfind("Cannot reach [::1]:" + std::to_string(port) + ": ", 0), 0u)
      << *views.back().link_detail;
}

TEST(MeshcoreClient, UnknownNameInANetworkWithoutOutsideReach) {
  // The client runs on a thread of its own network namespace (no interface, so no look-up can
  // leave the machine); the name is not among the local hosts.
  Published published;
  bool isolated = false;
  std::thread isolated_thread([&] {
    if (::unshare(CLONE_NEWNET) != 0) return;
    isolated = true;
    StopFlag stop{false};
    WorkerClock clock{[] { return std::chrono::steady_clock::now(); },
                      [](const StopFlag&, std::chrono::nanoseconds) { return false; }};
    run_meshcore_client(MeshConfig{" radio.invalid ", 5000, true},
                        make_shared_state<MeshState>(MeshState::initial(std::nullopt, false)), stop,
                        published.callback(), quick_timing(), clock);
  });
  isolated_thread.join();
  if (!isolated) GTEST_SKIP() << "no network namespace may be made here";
  const auto views = published.all();
  ASSERT_EQ(views.size(), 2u);
  ASSERT_TRUE(views[1].link_detail);
  EXPECT_EQ(views[1].link_detail->rfind("Cannot find radio.invalid", 0), 0u) << *views[1].link_detail;
}

TEST(MeshcoreClient, StopEndsAConnectionAttemptThatHangs) {
  // A listener that never accepts, its queue filled: further connection attempts get no answer.
  FakeCompanionRadio radio;
  std::vector<int> fillers;
  for (int i = 0; i < 8; ++i) fillers.push_back(radio.start_connecting());
  {
    // Make sure the queue is full: one more attempt stays unanswered.
    const int probe = radio.start_connecting();
    pollfd p{probe, POLLOUT, 0};
    const int answered = ::poll(&p, 1, 300);
    fillers.push_back(probe);
    if (answered != 0) {
      for (int fd : fillers) ::close(fd);
      GTEST_SKIP() << "this system answers connections beyond the listen queue";
    }
  }
  MeshcoreTiming timing = quick_timing();
  timing.connect_timeout = std::chrono::hours(1);  // only the stop can end the attempt
  ClientRun client(local_radio(radio, true), timing, 0);
  ASSERT_TRUE(client.published.wait_for([](const MeshcoreView& v) { return v.link == LinkState::Connecting; }));
  client.finish();
  for (const auto& v : client.published.all()) EXPECT_EQ(v.link, LinkState::Connecting);
  for (int fd : fillers) ::close(fd);
}

TEST(MeshcoreWorker, StartViewAndStop) {
  std::vector<MeshcoreView> none;
  auto idle = start_meshcore(std::nullopt, false, MeshcoreUpdateCallback([&](MeshcoreView v) { none.push_back(v); }));
  EXPECT_FALSE(idle->thread.joinable());
  const MeshcoreView v = meshcore_view(*idle);
  EXPECT_FALSE(v.configured);
  EXPECT_EQ(v.link, LinkState::Connecting);
  idle->stop();
  EXPECT_TRUE(none.empty());

  FakeCompanionRadio radio;
  Published published;
  auto worker = start_meshcore(local_radio(radio, false), false, published.callback());
  ASSERT_TRUE(radio.accept());
  radio.send_frame(bytes({0x0C, 0x41, 0x0F}));
  ASSERT_TRUE(published.wait_for([](const MeshcoreView& v) { return v.battery_mv == 3905; }));
  EXPECT_EQ(meshcore_view(*worker).battery_mv, 3905);
  worker->stop();
  worker->stop();  // harmless
  // A stop publishes nothing: the last view is still online.
  EXPECT_EQ(published.all().back().link, LinkState::Online);
}

}  // namespace
}  // namespace harnwick
