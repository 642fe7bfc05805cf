// The decode listener: a thread that receives a WSJT-X-style decoder's datagrams on a unicast
// address or a multicast group (or, in demo mode, the demo feed), a ticker that notices silence,
// and the handle through which the application core stops it and reads its view.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "hotspot-link/decodes/udp_state.h"
#include "hotspot-link/decodes/udp_view.h"
#include "hotspot-link/runner.h"
#include "platform/udp_socket.h"
#include "settings/records.h"

namespace harnwick {

// The handle of a running decode listener: its state, its stop flag and its threads (the
// listener or demo feed thread when there is one, then the ticker). Thread-safe; never restarted.
class UdpWorker {
 public:
  UdpWorker(UdpStateRef state, std::shared_ptr<StopFlag> stop) : state(std::move(state)), stop_flag(std::move(stop)) {}
  ~UdpWorker() { stop(); }
  UdpWorker(const UdpWorker&) = delete;
  UdpWorker& operator=(const UdpWorker&) = delete;

  // Sets the stop flag, then joins the threads in start order. Calling it again is harmless.
  void stop();

  UdpStateRef state;
  std::shared_ptr<StopFlag> stop_flag;
  std::vector<std::thread> threads;

 private:
  std::mutex stop_mutex_;
};

// The listener's timing: receive time-out, first and longest back-off, ticker period.
struct UdpListenerTiming {
  std::chrono::milliseconds receive_timeout{200};
  std::chrono::milliseconds initial_backoff{2000};
  std::chrono::milliseconds max_backoff{30000};
  std::chrono::milliseconds tick_period{2000};
};

// Starts the decode listener: the demo feed in demo mode, else the listener thread when
// `config` is given, else no reader (the link stays connecting); the ticker always. Never fails.
std::unique_ptr<UdpWorker> start_udp_listener(const std::optional<UdpConfig>& config, bool demo,
                                              UdpUpdateCallback publish);

// The listener's view at the current instant, built under its state's lock.
UdpView udp_view(const UdpWorker& worker);

// The host as an IPv4 address: four decimal numbers 0 to 255 joined by '.', at most 15
// characters, no leading zero in a number of more than one digit. None otherwise.
std::optional<Ipv4Address> parse_ipv4_dotted(std::string_view host);

// A multicast group address: first number 224 to 239.
constexpr bool is_multicast(const Ipv4Address& a) { return a[0] >= 224 && a[0] <= 239; }

// The listener thread's body: bind (and join a group) on the configured host and port, publish
// online, then apply every WSJT-X message until `stop` is set; after a failure show it offline,
// back off (2, 4, 8, 16, 30, 30 ... s; 2 s after a bound attempt) and try again.
void run_udp_listener(const UdpConfig& config, const UdpStateRef& state, const StopFlag& stop,
                      const UdpUpdateCallback& publish, const UdpListenerTiming& timing = {},
                      const WorkerClock& clock = WorkerClock::real());

// One pass of the ticker at `now`: under the state's lock, publishes the view when staleness
// differs from `last_stale`, which it then updates.
void udp_tick(const UdpStateRef& state, const UdpUpdateCallback& publish, MonoInstant now, bool& last_stale);

// The ticker thread's body: a udp_tick every `period` (the first one period after the start),
// until the wait reports `stop`.
void udp_ticker(const UdpStateRef& state, const StopFlag& stop, const UdpUpdateCallback& publish,
                std::chrono::nanoseconds period, const WorkerClock& clock = WorkerClock::real());

}  // namespace harnwick
