// A fake MeshCore companion radio for tests: a TCP server on 127.0.0.1 that accepts the client,
// reads the command frames it sends and sends response frames (or any bytes) back.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "radio_payloads.h"

namespace harnwick::testing {

class FakeCompanionRadio {
 public:
  FakeCompanionRadio() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      throw std::runtime_error("fake radio: cannot listen");
    }
    port_ = ntohs(a.sin_port);
  }
  ~FakeCompanionRadio() {
    drop_client();
    close_listener();
  }
  FakeCompanionRadio(const FakeCompanionRadio&) = delete;
  FakeCompanionRadio& operator=(const FakeCompanionRadio&) = delete;

  std::uint16_t port() const { return port_; }

  // Waits (up to 20 s) for the client to connect; false when it did not.
  bool accept() {
    drop_client();
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 20000) != 1) return false;
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    in_.clear();
    return client_ >= 0;
  }

  // Starts a connection to the radio without waiting for it; the caller closes the descriptor.
  int start_connecting() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_in a = loopback(port_);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    return fd;
  }

  // Further connection attempts are refused.
  void close_listener() {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }

  // Closes the accepted connection (the client sees the radio close it).
  void drop_client() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
  }

  void send_bytes(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("fake radio: send failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Sends one frame from the radio (radio_frame).
  void send_frame(std::string_view payload) { send_bytes(radio_frame(payload)); }

  // The payload of the next command frame from the client; none when nothing complete arrives
  // within `limit` or the client closed the connection. Fails the frame check by returning the
  // text "bad frame" when the client's bytes are not a '<' frame.
  std::optional<std::string> next_command(std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (!in_.empty() && in_[0] != '<') return std::string("bad frame");
      if (in_.size() >= 3) {
        const std::size_t len = static_cast<unsigned char>(in_[1]) | (static_cast<unsigned char>(in_[2]) << 8);
        if (in_.size() >= 3 + len) {
          std::string payload = in_.substr(3, len);
          in_.erase(0, 3 + len);
          return payload;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{client_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) != 1) return std::nullopt;
      char buf[4096];
      const ssize_t n = ::recv(client_, buf, sizeof buf, 0);
      if (n <= 0) return std::nullopt;
      in_.append(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  static sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
  }

  int listener_ = -1;
  int client_ = -1;
  std::uint16_t port_ = 0;
  std::string in_;
};

}  // namespace harnwick::testing
