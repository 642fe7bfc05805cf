/*
 * Feeds a MeshState with an invented radio so the views can be shown without hardware.
 * run_demo_meshcore first seeds self info, battery and seven contacts under the state lock. It
 * then loops, applying one of three canned messages, publishing a snapshot and waiting, until the
 * clock's wait reports a stop. Time and waiting come through DemoMeshcoreClock, and real() binds
 * them to the system clock and the stop-aware sleep.
 */
#include "hotspot-link/meshcore/demo_meshcore.h"

#include <array>
#include <cmath>
#include <string_view>

#include "hotspot-link/runner.h"

namespace harnwick {

namespace {

struct DemoContact {
  std::string_view name;
  std::uint8_t type;
  std::uint32_t heard_s;  // seconds before the feed starts
};

constexpr std::array<DemoContact, 7> kDemoContacts{{
    {"Brackenholt Hill", 2, 120},
    {"Thornlea Rpt", 2, 600},
    {"Feorin T114", 1, 40},
    {"Ravensfold Room", 3, 3000},
    {"Harrowfell", 2, 5400},
    {"Orv M7QZX", 1, 900},
    {"Merrowby Sensor", 4, 7200},
}};

struct DemoMessage {
  std::string_view sender;  // the contact whose key sends it; empty for the channel message
  std::string_view text;
  float snr_db;
};

constexpr std::array<DemoMessage, 3> kDemoMessages{{
    {"Orv M7QZX", "Morning all, anyone on the hill?", 9.5f},
    {"", "Feorin T114: check in from the garden", 6.0f},
    {"Brackenholt Hill", "Repeater up, 3 hops to Ravensfold", -2.5f},
}};

constexpr std::chrono::milliseconds kMessagePause{20000};

}  // namespace

DemoMeshcoreClock DemoMeshcoreClock::real() {
  return DemoMeshcoreClock{[] { return unix_now(); },
                           [](const StopFlag& stop, std::chrono::nanoseconds d) { return sleep_unless_stopped(stop, d); }};
}

// Copies the name's leading bytes into the prefix and zero-pads short names. A message sender
// built from the same name gets the same prefix, so MeshState resolves it back to the contact's
// name.
KeyPrefix demo_key_prefix(std::string_view name) {
  KeyPrefix k{};
  for (std::size_t i = 0; i < k.size() && i < name.size(); ++i) k[i] = static_cast<std::uint8_t>(name[i]);
  return k;
}

void run_demo_meshcore(const SharedMeshState& state, const MeshcoreUpdateCallback& publish, const StopFlag& stop,
                       const DemoMeshcoreClock& clock, double speed) {
  // A speed of 2 halves the 20 s pause to 10 s. A zero, negative or non-finite speed falls back to
  // real time.
  if (!std::isfinite(speed) || speed <= 0.0) speed = 1.0;
  {
    std::lock_guard lock(state->mutex);
    MeshState& s = state->value;
    s.link = LinkState::Online;
    s.link_detail.reset();
    s.apply(CompanionEvent{CompanionEvent::SelfInfo{MeshSelfInfo{"GM4QXZ Home", 869.618, 62.5, 8}}});
    s.apply(CompanionEvent{CompanionEvent::Battery{4070}});
    s.apply(CompanionEvent{CompanionEvent::ContactsStart{}});
    const std::uint64_t now = clock.now_unix_s();
    for (const auto& c : kDemoContacts) {
      MeshContact contact;
      contact.name = std::string(c.name);
      contact.contact_type = c.type;
      contact.public_key_prefix = demo_key_prefix(c.name);
      // Set heard_s seconds before now, or 0 when the clock reads earlier than that.
      contact.last_advert = now > c.heard_s ? static_cast<std::uint32_t>(now - c.heard_s) : 0;
      s.apply(CompanionEvent{CompanionEvent::Contact{contact}});
    }
    s.apply(CompanionEvent{CompanionEvent::ContactsEnd{}});
  }
  const auto pause = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double, std::milli>(static_cast<double>(kMessagePause.count()) / speed));
  for (std::uint64_t n = 0;; ++n) {
    {
      // Messages cycle in order, so n = 3 repeats the first one.
      const DemoMessage& d = kDemoMessages[n % kDemoMessages.size()];
      const std::uint64_t now = clock.now_unix_s();
      CompanionEvent::Message m;
      m.text = std::string(d.text);
      m.snr_db = d.snr_db;
      m.sender_timestamp = static_cast<std::uint32_t>(now);
      if (d.sender.empty()) {
        m.channel = 0;
      } else {
        m.sender = demo_key_prefix(d.sender);
      }
      std::lock_guard lock(state->mutex);
      state->value.apply(CompanionEvent{m});
      // Seeding does not publish, so the seeded state is first published here with the first
      // message, before any wait.
      publish(state->value.snapshot(now));
    }
    if (!clock.wait(stop, pause)) return;
  }
}

}  // namespace harnwick
