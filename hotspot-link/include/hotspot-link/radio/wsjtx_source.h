// The radio source for a transceiver controlled by a WSJT-X-style program: it listens on
// 127.0.0.1 at the configured port and turns the program's Status datagrams into readings.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "hotspot-link/radio/rig_reading.h"
#include "hotspot-link/source.h"

namespace harnwick {

// One worker thread runs its sessions; it shares nothing with other threads but the stop flag.
class WsjtxSource : public RigSource {
 public:
  static constexpr std::size_t kBufferSize = 4096;
  static constexpr std::chrono::milliseconds kReceiveTimeout{200};

  explicit WsjtxSource(std::uint16_t port) : port_(port) {}

  // One session: bind 127.0.0.1:port (no address reuse), 200 ms receive time-out, one
  // keep-alive, then a reading per WSJT-X datagram (a status reading for Status, a keep-alive
  // for any other message) until `stop` is set. Datagrams that are not WSJT-X messages, or are
  // longer than the 4096-byte buffer, are dropped. Fails when the port cannot be bound or the
  // time-out cannot be set (kind other), or a receive fails (kind dropped).
  SessionResult run(const StopFlag& stop, const Emit& emit) override;

  // Does nothing: a session sees the stop flag within one receive time-out.
  Killer killer() override { return Killer(); }

  std::uint16_t port() const { return port_; }

 private:
  std::uint16_t port_;
};

}  // namespace harnwick
