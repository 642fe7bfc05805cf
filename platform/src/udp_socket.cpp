/*
 * Wraps a blocking IPv4 UDP socket. open creates it; the caller may then allow address reuse,
 * bind, join a multicast group and set a receive time-out before receiving or sending datagrams.
 * Four-byte addresses are converted to network order here. UdpSocket owns one descriptor, hands it
 * over on a move leaving -1 behind, and closes it in the destructor.
 */
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/system_error.h"

namespace harnwick {

namespace {

// Reads errno, so it must be called straight after the failing call.
Status last_error() { return Error{system_error_text(errno)}; }

in_addr to_in_addr(const Ipv4Address& a) {
  in_addr out{};
  out.s_addr = htonl((std::uint32_t(a[0]) << 24) | (std::uint32_t(a[1]) << 16) | (std::uint32_t(a[2]) << 8) |
                     std::uint32_t(a[3]));
  return out;
}

sockaddr_in to_sockaddr(const Ipv4Address& a, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr = to_in_addr(a);
  return sa;
}

}  // namespace

// IPv4 only and blocking; close-on-exec keeps the descriptor out of programs started with exec.
Result<UdpSocket> UdpSocket::open() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return Error{system_error_text(errno)};
  return UdpSocket(fd);
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

// Must come before bind to affect the binding.
Status UdpSocket::set_reuse_address() {
  const int on = 1;
  if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return last_error();
  return ok_status();
}

Status UdpSocket::bind(const Ipv4Address& address, std::uint16_t port) {
  const sockaddr_in sa = to_sockaddr(address, port);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return last_error();
  return ok_status();
}

// INADDR_ANY leaves the choice of interface to the kernel.
Status UdpSocket::join_multicast(const Ipv4Address& group) {
  ip_mreq mreq{};
  mreq.imr_multiaddr = to_in_addr(group);
  mreq.imr_interface.s_addr = htonl(INADDR_ANY);
  if (::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) return last_error();
  return ok_status();
}

// 250 ms gives 0 s and 250000 µs; once this is set, receive reports timeout when the wait runs
// out.
Status UdpSocket::set_receive_timeout(std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return last_error();
  return ok_status();
}

UdpSocket::Received UdpSocket::receive(char* buffer, std::size_t capacity) {
  Received r;
  // MSG_TRUNC makes the call return the datagram's real length, so a cut datagram shows.
  const ssize_t n = ::recv(fd_, buffer, capacity, MSG_TRUNC);
  if (n < 0) {
    // Saved at once because building the text may change errno.
    const int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) {
      r.status = Receive::timeout;
    } else {
      r.status = Receive::error;
      r.error = system_error_text(err);
    }
    return r;
  }
  // With capacity 512 and a 600-byte datagram, n is 600, so it is reported as too_large with no
  // size. The datagram is still consumed, and its bytes past the buffer are dropped.
  if (static_cast<std::size_t>(n) > capacity) {
    r.status = Receive::too_large;
    return r;
  }
  r.status = Receive::datagram;
  r.size = static_cast<std::size_t>(n);
  return r;
}

Status UdpSocket::send_to(const Ipv4Address& address, std::uint16_t port, std::string_view bytes) {
  const sockaddr_in sa = to_sockaddr(address, port);
  const ssize_t n = ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa),
                             sizeof sa);
  if (n < 0) return last_error();
  return ok_status();
}

// Gives the bound port, e.g. the one the kernel picked after binding to port 0; gives 0 when there
// is no descriptor or the query fails.
std::uint16_t UdpSocket::local_port() const {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

}  // namespace harnwick
