/*
 * Listens for WSJT-X datagrams on a loopback UDP port and emits a RigReading for each one that
 * decode_wsjtx_status accepts. A setup failure ends the session as FailureKind::other, and a
 * receive error ends it as dropped.
 */
#include "hotspot-link/radio/wsjtx_source.h"

#include <string>
#include <vector>

#include "hotspot-link/radio/wsjtx_message.h"
#include "platform/udp_socket.h"

namespace harnwick {

SessionResult WsjtxSource::run(const StopFlag& stop, const Emit& emit) {
  if (stop.load()) return std::nullopt;
  auto bind_failed = [&](const std::string& error) {
    return SourceError{"Could not listen on UDP port " + std::to_string(port_) + " (" + error +
                           "). Another program may be using it; choose a different port.",
                       FailureKind::other};
  };
  auto opened = UdpSocket::open();
  if (!opened.ok()) return bind_failed(opened.error());
  UdpSocket socket = std::move(opened).value();
  if (auto bound = socket.bind(kIpv4Loopback, port_); !bound.ok()) return bind_failed(bound.error());
  if (auto set = socket.set_receive_timeout(kReceiveTimeout); !set.ok()) {
    return SourceError{set.error(), FailureKind::other};
  }

  // A keep-alive right after binding shows the link online before WSJT-X has sent anything.
  emit(RigReading::alive());

  std::vector<char> buffer(kBufferSize, 0);
  // The receive timeout lets the loop re-check the stop flag even when no datagram arrives.
  // Datagrams that cannot be decoded are skipped.
  while (!stop.load()) {
    const UdpSocket::Received got = socket.receive(buffer.data(), buffer.size());
    switch (got.status) {
      case UdpSocket::Receive::timeout:
      case UdpSocket::Receive::too_large:  // dropped; the link goes on
        break;
      case UdpSocket::Receive::error:
        return SourceError{"UDP receive failed: " + got.error, FailureKind::dropped};
      case UdpSocket::Receive::datagram:
        if (auto reading = decode_wsjtx_status(std::string_view(buffer.data(), got.size))) emit(*reading);
        break;
    }
  }
  return std::nullopt;
}

}  // namespace harnwick
