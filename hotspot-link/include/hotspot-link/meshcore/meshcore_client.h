// The MeshCore family: the worker handle the application core keeps, its start and stop, the
// view for the snapshot, and the client thread that follows one companion radio over TCP
// (connect, start-up commands, receive loop, polling, back-off and reconnection).
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "hotspot-link/meshcore/mesh_state.h"
#include "hotspot-link/meshcore/meshcore_view.h"
#include "hotspot-link/runner.h"
#include "hotspot-link/source.h"
#include "settings/records.h"

namespace harnwick {

// The durations the client runs with; tests shorten them.
struct MeshcoreTiming {
  std::chrono::milliseconds initial_backoff{3000};  // first wait after a failed connection
  std::chrono::milliseconds max_backoff{30000};     // the back-off doubles up to this, never reset
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds receive_timeout{500};
  std::chrono::milliseconds send_timeout{5000};
  std::chrono::milliseconds poll_period{60000};     // contacts, battery (and messages) asked again
  std::chrono::milliseconds silence_limit{150000};  // no byte for longer ends the connection
};

// The messages that end a connection (besides those that name the system's error).
inline constexpr std::string_view kRadioClosedMessage = "The radio closed the connection.";
inline constexpr std::string_view kRadioSilentMessage = "The radio stopped answering.";

// The handle of the MeshCore family: its state, its stop flag and its one thread (the client or
// the demo feed), if one was started. stop() may be called from any thread, more than once.
class MeshcoreWorker {
 public:
  explicit MeshcoreWorker(SharedMeshState state)
      : state(std::move(state)), stop_flag(std::make_shared<StopFlag>(false)) {}
  ~MeshcoreWorker() { stop(); }
  MeshcoreWorker(const MeshcoreWorker&) = delete;
  MeshcoreWorker& operator=(const MeshcoreWorker&) = delete;

  SharedMeshState state;
  std::shared_ptr<StopFlag> stop_flag;
  std::thread thread;

  // Sets the stop flag and joins the thread (a thread that ended by a fault is joined all the
  // same). Without a thread it only sets the flag.
  void stop();

 private:
  std::mutex stop_mutex_;
};

// Starts the family: the demo feed in demo mode, else the client when a configuration is given,
// else no thread (the view then shows `configured` false, link connecting).
std::unique_ptr<MeshcoreWorker> start_meshcore(const std::optional<MeshConfig>& config, bool demo,
                                               MeshcoreUpdateCallback publish);

// The worker's view at the current Unix time, built under its state's lock.
MeshcoreView meshcore_view(const MeshcoreWorker& worker);

// With the state's lock held by the caller: builds the view at unix_now() and hands it to
// `publish` (so views reach the page in the order of the changes).
void publish_meshcore_locked(const MeshState& state, const MeshcoreUpdateCallback& publish);

// The client thread's body: connecting, one connection, offline with its message, back-off
// (3, 6, 12, 24, 30, 30 ... s for the life of the thread), until `stop` is set. With
// read_messages off it never sends the command that takes a message off the radio.
void run_meshcore_client(const MeshConfig& config, const SharedMeshState& state, const StopFlag& stop,
                         const MeshcoreUpdateCallback& publish, const MeshcoreTiming& timing = {},
                         const WorkerClock& clock = WorkerClock::real());

}  // namespace harnwick
