/*
 * Listens for WSJT-X UDP datagrams and keeps a shared UdpState up to date. start_udp_listener
 * builds the state and a UdpWorker, then starts either the demo feed or, when configured, the
 * listener, and always a ticker. run_udp_listener loops: open the socket, mark online, receive
 * until a stop or an error, then wait with back-off. Each link change and each applied message
 * publishes a snapshot while the state's lock is held. The ticker publishes only when staleness
 * flips.
 */
#include "hotspot-link/decodes/udp_listener.h"

#include <string>

#include "common/text.h"
#include "hotspot-link/decodes/demo_decodes.h"

namespace harnwick {

namespace {

// The receive reports datagrams longer than this as too_large.
constexpr std::size_t kBufferSize = 4096;

// Publishes the view at `now`; the caller holds the state's lock.
void publish_locked(const UdpState& s, const UdpUpdateCallback& publish, MonoInstant now) {
  publish(s.snapshot(now));
}

// Every call publishes, even when the link and detail are unchanged.
void set_link(const UdpStateRef& state, const UdpUpdateCallback& publish, const WorkerClock& clock, LinkState link,
              std::optional<std::string> detail) {
  std::lock_guard lock(state->mutex);
  state->value.link = link;
  state->value.link_detail = std::move(detail);
  publish_locked(state->value, publish, clock.now());
}

// Opens and binds the socket of one attempt; the error is the system's text.
Result<UdpSocket> open_listener(std::string_view host, std::uint16_t port, std::chrono::milliseconds timeout) {
  // The host is checked before any socket is opened, so a bad address fails at once.
  const auto address = parse_ipv4_dotted(host);
  if (!address) return Error{"not an IPv4 address"};
  auto opened = UdpSocket::open();
  if (!opened.ok()) return Error{opened.error()};
  UdpSocket socket = std::move(opened).value();
  // For a multicast group, address reuse is set and the socket binds to any address before joining
  // the group. A unicast address is bound directly, without reuse.
  if (is_multicast(*address)) {
    if (auto s = socket.set_reuse_address(); !s.ok()) return Error{s.error()};
    if (auto s = socket.bind(kIpv4Any, port); !s.ok()) return Error{s.error()};
    if (auto s = socket.join_multicast(*address); !s.ok()) return Error{s.error()};
  } else {
    if (auto s = socket.bind(*address, port); !s.ok()) return Error{s.error()};
  }
  // Without the time-out a stop would wait for the next datagram: the attempt fails instead.
  if (auto s = socket.set_receive_timeout(timeout); !s.ok()) return Error{s.error()};
  return socket;
}

// Receives until `stop` is set or a receive fails (shown offline).
void receive_loop(UdpSocket& socket, const UdpStateRef& state, const StopFlag& stop, const UdpUpdateCallback& publish,
                  const WorkerClock& clock) {
  // The buffer is allocated once per session.
  std::vector<char> buffer(kBufferSize, 0);
  while (!stop.load()) {
    const UdpSocket::Received got = socket.receive(buffer.data(), buffer.size());
    switch (got.status) {
      // A time-out only returns to the loop test; this is how a stop is seen within one receive
      // time-out.
      case UdpSocket::Receive::timeout:
      case UdpSocket::Receive::too_large:  // dropped; receiving goes on
        break;
      case UdpSocket::Receive::error:
        set_link(state, publish, clock, LinkState::Offline, "UDP receive failed: " + got.error);
        return;
      case UdpSocket::Receive::datagram: {
        // A datagram that does not decode as a WSJT-X message leaves the state unchanged.
        auto message = decode_wsjtx_message(std::string_view(buffer.data(), got.size));
        if (!message) break;
        std::lock_guard lock(state->mutex);
        const MonoInstant now = clock.now();
        // A message is published only when apply reports a change.
        if (state->value.apply(*message, now)) publish_locked(state->value, publish, now);
        break;
      }
    }
  }
}

}  // namespace

// No killers are called: the stop flag reaches every loop through time-outs or waits. Taking the
// threads out makes a second call join nothing.
void UdpWorker::stop() {
  std::lock_guard lock(stop_mutex_);
  if (stop_flag) stop_flag->store(true);
  std::vector<std::thread> taken;
  taken.swap(threads);
  for (auto& t : taken) {
    if (t.joinable()) t.join();
  }
}

std::optional<Ipv4Address> parse_ipv4_dotted(std::string_view host) {
  if (host.size() > 15) return std::nullopt;
  Ipv4Address a{};
  std::size_t start = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t dot = host.find('.', start);
    // The first three parts must end at a dot and the last must not.
    if ((i < 3) == (dot == std::string_view::npos)) return std::nullopt;
    const std::string_view part = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return std::nullopt;
    unsigned v = 0;
    for (char c : part) {
      if (!is_ascii_digit(c)) return std::nullopt;
      v = v * 10 + unsigned(c - '0');
    }
    // Three digits allow up to 999, so the range check is still needed.
    if (v > 255) return std::nullopt;
    a[i] = static_cast<std::uint8_t>(v);
    // After the last part, dot is npos and start wraps to 0, but it is not used again.
    start = dot + 1;
  }
  return a;
}

void run_udp_listener(const UdpConfig& config, const UdpStateRef& state, const StopFlag& stop,
                      const UdpUpdateCallback& publish, const UdpListenerTiming& timing, const WorkerClock& clock) {
  const std::string host(trim(config.host));
  const std::uint16_t port = config.port;
  std::chrono::nanoseconds backoff = timing.initial_backoff;
  while (!stop.load()) {
    auto socket = open_listener(host, port, timing.receive_timeout);
    // After a failed open the wait doubles each round, up to max_backoff.
    if (!socket.ok()) {
      set_link(state, publish, clock, LinkState::Offline,
               "Could not listen on " + host + ":" + std::to_string(port) + " (" + socket.error() +
                   "). Another program may be using that port, or " + host +
                   " is not an address of this PC; choose a different port or address.");
    } else {
      set_link(state, publish, clock, LinkState::Online, std::nullopt);
      receive_loop(socket.value(), state, stop, publish, clock);
      socket = Error{};  // closes the socket before the wait
      // After a session that opened, the next wait is initial_backoff; the doubling below then
      // sets the following one.
      backoff = timing.initial_backoff;
    }
    if (!clock.wait(stop, backoff)) return;
    backoff = std::min<std::chrono::nanoseconds>(backoff * 2, timing.max_backoff);
  }
}

// last_stale belongs to the ticker and starts false, so a state already stale at the first tick
// publishes once.
void udp_tick(const UdpStateRef& state, const UdpUpdateCallback& publish, MonoInstant now, bool& last_stale) {
  std::lock_guard lock(state->mutex);
  const bool stale = state->value.stale_at(now);
  if (stale != last_stale) publish_locked(state->value, publish, now);
  last_stale = stale;
}

void udp_ticker(const UdpStateRef& state, const StopFlag& stop, const UdpUpdateCallback& publish,
                std::chrono::nanoseconds period, const WorkerClock& clock) {
  bool last_stale = false;
  while (clock.wait(stop, period)) udp_tick(state, publish, clock.now(), last_stale);
}

std::unique_ptr<UdpWorker> start_udp_listener(const std::optional<UdpConfig>& config, bool demo,
                                              UdpUpdateCallback publish) {
  // The state exists even without a config. With neither a config nor demo mode, only the ticker
  // runs.
  auto state = make_shared_state<UdpState>();
  if (config) {
    state->value.host = std::string(trim(config->host));
    state->value.port = config->port;
  }
  state->value.demo = demo;
  auto worker = std::make_unique<UdpWorker>(state, std::make_shared<StopFlag>(false));
  std::shared_ptr<StopFlag> stop = worker->stop_flag;
  const UdpListenerTiming timing;
  if (demo) {
    // Demo mode ignores the config. A thread that could not be created stays non-joinable and is
    // skipped by stop.
    worker->threads.push_back(start_guarded_thread([state, stop, publish] { run_demo_decodes(state, publish, *stop); }));
  } else if (config) {
    worker->threads.push_back(start_guarded_thread([config = *config, state, stop, publish, timing] {
      run_udp_listener(config, state, *stop, publish, timing);
    }));
  }
  // The ticker is always started and is always last in threads.
  worker->threads.push_back(start_guarded_thread(
      [state, stop, publish, timing] { udp_ticker(state, *stop, publish, timing.tick_period); }));
  return worker;
}

// Uses the real steady clock, not a WorkerClock.
UdpView udp_view(const UdpWorker& worker) {
  std::lock_guard lock(worker.state->mutex);
  return worker.state->value.snapshot(std::chrono::steady_clock::now());
}

}  // namespace harnwick
