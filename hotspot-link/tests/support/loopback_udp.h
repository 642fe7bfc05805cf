// Loopback UDP helpers for tests: a port that is free right now, a sender, and a wait with a
// hang guard.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

namespace harnwick {

// A UDP port on 127.0.0.1 that nothing was bound to a moment ago.
std::uint16_t free_udp_port();

// Sends one datagram to 127.0.0.1:port; false when the system refused it.
bool send_loopback(std::uint16_t port, std::string_view bytes);

// Polls `done` every few milliseconds until it holds or `guard` passes (a hang guard, not a
// timing check). Returns whether it held.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds guard = std::chrono::seconds(20));

}  // namespace harnwick
