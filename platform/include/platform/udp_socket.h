// IPv4 UDP sockets: bind, multicast join, receive with a time-out, and sending (for tests and
// benchmarks that play the part of a decoder).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace harnwick {

// An IPv4 address, most significant number first (127.0.0.1 is {127, 0, 0, 1}).
using Ipv4Address = std::array<std::uint8_t, 4>;

inline constexpr Ipv4Address kIpv4Loopback{127, 0, 0, 1};
inline constexpr Ipv4Address kIpv4Any{0, 0, 0, 0};

// One IPv4 UDP socket, close-on-exec, closed when the object goes. Move-only. Not thread-safe:
// one thread uses it at a time.
class UdpSocket {
 public:
  // What one receive brought.
  enum class Receive {
    datagram,   // `size` bytes are in the buffer
    timeout,    // nothing arrived within the receive time-out (or a signal interrupted the wait)
    too_large,  // a datagram longer than the buffer arrived and was dropped
    error,      // the receive failed; see `error`
  };
  struct Received {
    Receive status = Receive::error;
    std::size_t size = 0;
    std::string error;  // the system's text when status is error
  };

  // A new socket. Fails with the system's text ("Too many open files" ...).
  static Result<UdpSocket> open();

  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket();

  // Lets another socket bind the same address and port (SO_REUSEADDR).
  Status set_reuse_address();
  // Binds to the address and port (port 0: the system picks one).
  Status bind(const Ipv4Address& address, std::uint16_t port);
  // Joins the multicast group on the default interface (IP_ADD_MEMBERSHIP, interface any).
  Status join_multicast(const Ipv4Address& group);
  // Makes each receive give up after `timeout` (SO_RCVTIMEO).
  Status set_receive_timeout(std::chrono::milliseconds timeout);

  // Receives one datagram from any sender into `buffer`. A datagram that does not fit is dropped
  // whole and reported as too_large, never handed back cut short.
  Received receive(char* buffer, std::size_t capacity);

  // Sends `bytes` as one datagram to the address and port.
  Status send_to(const Ipv4Address& address, std::uint16_t port, std::string_view bytes);

  // The port the socket is bound to (0 before bind or when it cannot be read).
  std::uint16_t local_port() const;

 private:
  explicit UdpSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace harnwick
