/*
 * Loopback UDP helpers: port probing, single sends and a polling wait.
 */
#include "loopback_udp.h"

#include <thread>

#include "platform/udp_socket.h"

namespace harnwick {

std::uint16_t free_udp_port() {
  auto socket = UdpSocket::open();
  // Port 0 lets the system choose; 0 is returned when open or bind fails.
  if (!socket.ok() || !socket.value().bind(kIpv4Loopback, 0).ok()) return 0;
  return socket.value().local_port();
}

bool send_loopback(std::uint16_t port, std::string_view bytes) {
  auto socket = UdpSocket::open();
  return socket.ok() && socket.value().send_to(kIpv4Loopback, port, bytes).ok();
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds guard) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (!done()) {
    // Checked only after done() fails, so a condition met on the last poll still counts.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace harnwick
