/*
 * Runs the network link to a radio and keeps the shared MeshState in step with it.
 * run_meshcore_client loops over connections: it publishes Connecting before each one and Offline
 * with the reason after, then waits a doubling back-off. run_connection resolves and connects,
 * sends the start-up commands, then reads, decodes and applies frames. It also sends follow-up and
 * periodic poll commands until an error, silence or a stop. start_meshcore builds the worker and
 * starts either this client or the demo feed; MeshcoreWorker::stop sets the shared flag and joins
 * the thread.
 */
#include "hotspot-link/meshcore/meshcore_client.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/text.h"
#include "hotspot-link/meshcore/demo_meshcore.h"
#include "platform/tcp_socket.h"

namespace harnwick {

namespace {

using Clock = std::chrono::steady_clock;

// Never shown: the loop ends without publishing when the stop flag is set.
constexpr std::string_view kStoppedMessage = "Stopped.";

constexpr std::size_t kReceiveChunk = 2048;

// Time since `since`; none when the clock reads earlier.
Clock::duration elapsed_since(Clock::time_point now, Clock::time_point since) {
  return now > since ? now - since : Clock::duration::zero();
}

// One connection to the radio; always ends with the message that says why.
std::string run_connection(const MeshConfig& config, const SharedMeshState& state, const StopFlag& stop,
                           const MeshcoreUpdateCallback& publish, const MeshcoreTiming& timing,
                           const WorkerClock& clock) {
  const std::string host(trim(config.host));
  auto resolved = resolve_tcp(host, config.port);
  if (!resolved) return "Cannot find " + host + ": " + resolved.error();
  if (resolved.value().empty()) return "Cannot find " + host;
  // Only the first resolved address is tried.
  const SocketAddress& address = resolved.value().front();

  auto connected = TcpSocket::connect(address, timing.connect_timeout, &stop);
  // A stop during connecting ends quietly, whether or not the connection came up.
  if (stop.load()) return std::string(kStoppedMessage);
  if (!connected) {
    return "Cannot reach " + socket_address_text(address) + ": " + connected.error() +
           ". Is the radio on, on WiFi, and not already connected to another app?";
  }
  TcpSocket socket = std::move(connected.value());
  (void)socket.set_no_delay();
  (void)socket.set_send_timeout(timing.send_timeout);
  // Without a receive time-out a stop would wait for the radio to speak: give up on this socket.
  if (Status timed = socket.set_receive_timeout(timing.receive_timeout); !timed) {
    return "Lost the radio: " + timed.error();
  }

  auto send_all = [&](const std::vector<std::string>& payloads) -> std::optional<std::string> {
    for (const auto& p : payloads) {
      Status sent = send_companion_frame(socket, p);
      if (!sent) return sent.error();
    }
    return std::nullopt;
  };
  auto poll_commands = [&] {
    std::vector<std::string> c{get_contacts_command(), get_battery_command()};
    if (config.read_messages) c.push_back(sync_next_message_command());
    return c;
  };

  // Start-up sends the app start and device query, then the same contacts, battery and optional
  // message-sync requests that each poll repeats.
  std::vector<std::string> startup{app_start_command(), device_query_command()};
  for (auto& c : poll_commands()) startup.push_back(std::move(c));
  if (auto failed = send_all(startup)) return *failed;

  std::string buffer;
  auto last_heard = clock.now();
  auto last_poll = last_heard;
  bool online = false;
  char chunk[kReceiveChunk];

  for (;;) {
    if (stop.load()) return std::string(kStoppedMessage);
    // receive returns a timeout after receive_timeout, so the loop rechecks the stop flag and the
    // timers even while the radio is quiet.
    const auto got = socket.receive(chunk, sizeof chunk);
    switch (got.kind) {
      case TcpSocket::Received::Kind::data:
        buffer.append(chunk, got.size);
        last_heard = clock.now();
        break;
      case TcpSocket::Received::Kind::closed: return std::string(kRadioClosedMessage);
      case TcpSocket::Received::Kind::timeout: break;
      case TcpSocket::Received::Kind::error: return "Lost the radio: " + got.error;
    }

    bool changed = false;
    bool need_sync = false;
    bool need_contacts = false;
    while (auto payload = next_companion_frame(buffer)) {
      const auto event = decode_companion_frame(*payload);
      // A payload that fails to decode is dropped and does not mark the link online.
      if (!event) continue;
      // A message or a waiting notice asks for the next queued message. Each fetched message asks
      // again, which drains the queue until NoMoreMessages, and that asks for nothing.
      if (std::holds_alternative<CompanionEvent::Message>(event->value) ||
          std::holds_alternative<CompanionEvent::MessagesWaiting>(event->value)) {
        need_sync = true;
      }
      if (std::holds_alternative<CompanionEvent::Advert>(event->value)) need_contacts = true;
      std::lock_guard lock(state->mutex);
      // The link turns Online on the first decoded frame of a connection, not when the socket
      // connects.
      if (!online) {
        online = true;
        state->value.link = LinkState::Online;
        state->value.link_detail.reset();
        changed = true;
      }
      if (state->value.apply(*event)) changed = true;
    }
    // One publish per receive round, however many frames changed the state.
    if (changed) {
      std::lock_guard lock(state->mutex);
      publish_meshcore_locked(state->value, publish);
    }

    std::vector<std::string> follow_up;
    if (need_contacts) follow_up.push_back(get_contacts_command());
    if (need_sync && config.read_messages) follow_up.push_back(sync_next_message_command());
    if (auto failed = send_all(follow_up)) return *failed;

    const auto now = clock.now();
    if (elapsed_since(now, last_poll) >= timing.poll_period) {
      last_poll = now;
      if (auto failed = send_all(poll_commands())) return *failed;
    }
    // last_heard moves on any received bytes, even ones that form no frame, so only total silence
    // past silence_limit ends the connection.
    if (elapsed_since(now, last_heard) > timing.silence_limit) return std::string(kRadioSilentMessage);
  }
}

}  // namespace

void MeshcoreWorker::stop() {
  // The mutex serialises concurrent stops. Swapping the thread out leaves it non-joinable, so a
  // second stop finds nothing to join.
  std::lock_guard lock(stop_mutex_);
  stop_flag->store(true);
  std::thread taken;
  taken.swap(thread);
  if (taken.joinable()) taken.join();
}

std::unique_ptr<MeshcoreWorker> start_meshcore(const std::optional<MeshConfig>& config, bool demo,
                                               MeshcoreUpdateCallback publish) {
  auto worker = std::make_unique<MeshcoreWorker>(make_shared_state<MeshState>(MeshState::initial(config, demo)));
  const SharedMeshState state = worker->state;
  const std::shared_ptr<StopFlag> stop = worker->stop_flag;
  // Demo takes precedence over a config. With neither, no thread starts and the view stays
  // unconfigured.
  if (demo) {
    worker->thread = start_guarded_thread([state, publish, stop] { run_demo_meshcore(state, publish, *stop); });
  } else if (config) {
    worker->thread = start_guarded_thread(
        [config = *config, state, publish, stop] { run_meshcore_client(config, state, *stop, publish); });
  }
  return worker;
}

MeshcoreView meshcore_view(const MeshcoreWorker& worker) {
  std::lock_guard lock(worker.state->mutex);
  return worker.state->value.snapshot(unix_now());
}

// The caller must hold the state's mutex, as every call in this code does.
void publish_meshcore_locked(const MeshState& state, const MeshcoreUpdateCallback& publish) {
  publish(state.snapshot(unix_now()));
}

void run_meshcore_client(const MeshConfig& config, const SharedMeshState& state, const StopFlag& stop,
                         const MeshcoreUpdateCallback& publish, const MeshcoreTiming& timing,
                         const WorkerClock& clock) {
  std::chrono::nanoseconds backoff = timing.initial_backoff;
  for (;;) {
    if (stop.load()) return;
    {
      std::lock_guard lock(state->mutex);
      state->value.link = LinkState::Connecting;
      state->value.link_detail.reset();
      publish_meshcore_locked(state->value, publish);
    }
    std::string message = run_connection(config, state, stop, publish, timing, clock);
    // A connection ended by a stop is not reported as Offline.
    if (stop.load()) return;
    {
      std::lock_guard lock(state->mutex);
      state->value.link = LinkState::Offline;
      state->value.link_detail = std::move(message);
      publish_meshcore_locked(state->value, publish);
    }
    if (!clock.wait(stop, backoff)) return;
    // The wait doubles up to a cap: from 1 s with a 30 s cap the waits run 1, 2, 4, 8, 16, 30 s.
    // The back-off keeps growing across attempts within one call, even after a connection that
    // came up.
    backoff = std::min<std::chrono::nanoseconds>(backoff * 2, timing.max_backoff);
  }
}

}  // namespace harnwick
