// TCP client sockets: name resolution, a connect with a time-out that watches a stop flag, the
// socket options a device link needs, whole-buffer sends and receives with a time-out.
// Every socket is close-on-exec, and sends never raise SIGPIPE.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace harnwick {

// One address a name resolved to (IPv4 or IPv6, with the port).
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// "192.168.1.60:5000", or "[fe80::1]:5000" for IPv6.
std::string socket_address_text(const SocketAddress& address);

// Resolves `host` and `port` for a TCP connection with the system resolver, in the resolver's
// order. A resolver failure is an Error with the system's text (e.g. "Name or service not
// known"); a name with no address gives an empty list.
Result<std::vector<SocketAddress>> resolve_tcp(const std::string& host, std::uint16_t port);

// A connected TCP socket; owns its descriptor and closes it when destroyed. Not shared between
// threads, except shutdown(), which any thread may call while another receives.
class TcpSocket {
 public:
  // What one receive gave.
  struct Received {
    enum class Kind { data, closed, timeout, error } kind = Kind::error;
    std::size_t size = 0;  // bytes stored, for Kind::data
    std::string error;     // the system's text, for Kind::error
  };

  TcpSocket() = default;
  explicit TcpSocket(int fd) : fd_(fd) {}
  ~TcpSocket();
  TcpSocket(TcpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TcpSocket& operator=(TcpSocket&& other) noexcept;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Connects to `address`, giving up after `timeout`. `stop` (may be null) is looked at every
  // 25 ms: once it is set the attempt ends with an Error. Other failures carry the system's text
  // ("Connection refused", "Connection timed out" ...).
  static Result<TcpSocket> connect(const SocketAddress& address, std::chrono::milliseconds timeout,
                                   const std::atomic<bool>* stop);

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Socket options; each returns an Error with the system's text when it cannot be set.
  Status set_no_delay();
  Status set_receive_timeout(std::chrono::milliseconds timeout);
  Status set_send_timeout(std::chrono::milliseconds timeout);

  // Writes all of `data` (MSG_NOSIGNAL). An Error carries the system's text, a send time-out
  // included.
  Status send_all(std::string_view data);

  // Receives up to `capacity` bytes into `buffer`: data, the peer's orderly close, the receive
  // time-out (or would-block / interrupted), or an error.
  Received receive(char* buffer, std::size_t capacity);

  // Ends both directions; a receive blocked in another thread returns soon.
  void shutdown();

 private:
  int fd_ = -1;
};

}  // namespace harnwick
