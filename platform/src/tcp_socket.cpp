/*
 * Wraps POSIX TCP and name lookup for IPv4 and IPv6. resolve_tcp turns a host and port into
 * addresses, and TcpSocket::connect reaches one of them within a time-out and an optional stop
 * flag. The socket is then put back in blocking mode, so its receive and send waits are bounded by
 * the time-outs set later. TcpSocket owns one descriptor, below zero meaning none, and closes it
 * on destruction or when a move assignment replaces it. Failures come back as Error values
 * carrying the system's text.
 */
#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/system_error.h"

namespace harnwick {

namespace {

// Splits milliseconds into whole seconds and leftover microseconds, e.g. 1500 ms gives 1 s and
// 500000 µs.
timeval to_timeval(std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
  return tv;
}

Status set_option(int fd, int level, int name, const void* value, socklen_t size) {
  if (::setsockopt(fd, level, name, value, size) != 0) return Error{system_error_text(errno)};
  return ok_status();
}

// Longest single poll wait while connecting, so a raised stop flag is seen within about this long.
constexpr std::chrono::milliseconds kConnectSlice{25};

}  // namespace

std::string socket_address_text(const SocketAddress& address) {
  char text[INET6_ADDRSTRLEN] = {};
  std::string out;
  std::uint16_t port = 0;
  if (address.storage.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&address.storage);
    ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    out.append("[").append(text).append("]");
    port = ntohs(a->sin6_port);
  } else {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&address.storage);
    ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    out.append(text);
    port = ntohs(a->sin_port);
  }
  out.append(":").append(std::to_string(port));
  return out;
}

Result<std::vector<SocketAddress>> resolve_tcp(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  // The service is the port as decimal text, so numeric-only parsing skips a services lookup.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0) {
    if (rc == EAI_SYSTEM) return Error{system_error_text(errno)};
    // A name with no addresses gives an empty list rather than an error, so callers can tell an
    // unknown host from a failed lookup.
    if (rc == EAI_NONAME || rc == EAI_NODATA) return std::vector<SocketAddress>{};
    return Error{::gai_strerror(rc)};
  }
  std::vector<SocketAddress> out;
  for (const addrinfo* p = list; p != nullptr; p = p->ai_next) {
    // Skips families other than IPv4 and IPv6, and any address too long for the storage it is
    // copied into.
    if ((p->ai_family != AF_INET && p->ai_family != AF_INET6) || p->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress a;
    std::memcpy(&a.storage, p->ai_addr, p->ai_addrlen);
    a.length = p->ai_addrlen;
    out.push_back(a);
  }
  ::freeaddrinfo(list);
  return out;
}

TcpSocket::~TcpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

// Closes the descriptor already held before taking the other's; the other is left at -1 so its
// destructor closes nothing.
TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Result<TcpSocket> TcpSocket::connect(const SocketAddress& address, std::chrono::milliseconds timeout,
                                     const std::atomic<bool>* stop) {
  // Opened non-blocking so the connect below can be waited on in slices while the stop flag is
  // checked.
  TcpSocket sock(::socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP));
  if (!sock.valid()) return Error{system_error_text(errno)};
  if (::connect(sock.fd_, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0) {
    if (errno != EINPROGRESS) return Error{system_error_text(errno)};
    // EINPROGRESS means the handshake is under way, so the loop polls for writability until the
    // deadline. A 60 ms time-out waits at most 25, 25, then 10 ms. A zero time-out fails at once
    // with ETIMEDOUT unless the stop flag is already set.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (stop != nullptr && stop->load()) return Error{"stopped"};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= std::chrono::milliseconds::zero()) return Error{system_error_text(ETIMEDOUT)};
      pollfd p{sock.fd_, POLLOUT, 0};
      const int n = ::poll(&p, 1, static_cast<int>(std::min(left, kConnectSlice).count()));
      if (n < 0 && errno != EINTR) return Error{system_error_text(errno)};
      // A poll that timed out (zero) or was interrupted goes round again, so the stop flag and the
      // deadline are checked again.
      if (n > 0) break;
    }
    // Writability only says the attempt finished; SO_ERROR tells whether it succeeded.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(sock.fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return Error{system_error_text(errno)};
    if (err != 0) return Error{system_error_text(err)};
  }
  // Back to blocking: receives and sends are bounded by the socket time-outs.
  const int flags = ::fcntl(sock.fd_, F_GETFL);
  if (flags < 0 || ::fcntl(sock.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return Error{system_error_text(errno)};
  return sock;
}

Status TcpSocket::set_no_delay() {
  const int one = 1;
  return set_option(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

Status TcpSocket::set_receive_timeout(std::chrono::milliseconds timeout) {
  const timeval tv = to_timeval(timeout);
  return set_option(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

Status TcpSocket::set_send_timeout(std::chrono::milliseconds timeout) {
  const timeval tv = to_timeval(timeout);
  return set_option(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// send may take only part of the buffer, so it is repeated on the rest. MSG_NOSIGNAL turns a
// closed peer into an EPIPE error instead of raising SIGPIPE. If a send time-out expires, the call
// fails without telling the caller how much was sent.
Status TcpSocket::send_all(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{system_error_text(errno)};
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok_status();
}

// Maps one recv to a result. Zero bytes, or a socket shut down, means closed. An expired receive
// time-out or an interrupting signal means timeout. Any other failure leaves only the error text.
TcpSocket::Received TcpSocket::receive(char* buffer, std::size_t capacity) {
  Received r;
  const ssize_t n = ::recv(fd_, buffer, capacity, 0);
  if (n > 0) {
    r.kind = Received::Kind::data;
    r.size = static_cast<std::size_t>(n);
  } else if (n == 0) {
    r.kind = Received::Kind::closed;
  } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    r.kind = Received::Kind::timeout;
  } else if (errno == ESHUTDOWN) {
    r.kind = Received::Kind::closed;
  } else {
    r.error = system_error_text(errno);
  }
  return r;
}

// Ends both directions but keeps the descriptor open; the destructor still closes it.
void TcpSocket::shutdown() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace harnwick
