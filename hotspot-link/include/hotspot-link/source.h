// The interface of a streaming source (an SSH session to a Pi, a demo feed, a rig reader) and the
// values with which a session ends or is interrupted.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace harnwick {

// A worker family's stop flag: false while the family runs; once set it is never cleared.
using StopFlag = std::atomic<bool>;

// The class of a failed session. Only `auth` changes behaviour (the page offers the key set-up).
enum class FailureKind {
  auth,          // the Pi did not accept our key, or the key file is missing
  host_key,      // the Pi's host key changed or could not be verified
  network,       // the Pi could not be reached
  dropped,       // a link that worked ended or stopped answering
  start_failed,  // the client program could not be started
  other,         // anything else
};

// How a session failed: one complete sentence for the operator and its class.
struct SourceError {
  std::string message;
  FailureKind kind = FailureKind::other;

  bool operator==(const SourceError&) const = default;
};

// The end of one session: no value when it ended well (the family was stopped, or the link simply
// ended), else the failure.
using SessionResult = std::optional<SourceError>;

// A stop action that another thread may call at any moment, any number of times: it makes a
// session that is blocked in a read end soon. Copies share the same action; an empty Killer
// does nothing.
class Killer {
 public:
  using Function = std::function<void()>;

  Killer() = default;
  explicit Killer(Function f) : f_(f ? std::make_shared<const Function>(std::move(f)) : nullptr) {}

  void operator()() const {
    if (f_) (*f_)();
  }

 private:
  std::shared_ptr<const Function> f_;
};

// A streaming source of items (text lines for hotspots, readings for radios). Owned by one
// worker, which calls run() once per session on its own thread.
template <typename Item>
class Source {
 public:
  using Emit = std::function<void(const Item&)>;

  virtual ~Source() = default;

  // Runs one session until it ends, handing every item to `emit` on the calling thread, in order
  // and without queueing. Returns no value once it finds `stop` set (a process-backed source
  // looks at the flag on entry and then starts nothing), else the failure that ended the
  // session (or no value when the link simply ended). Each call is a fresh session.
  virtual SessionResult run(const StopFlag& stop, const Emit& emit) = 0;

  // The stop action for this source; called once, before the worker thread starts.
  virtual Killer killer() = 0;
};

// A hotspot source hands over the Pi's lines, each without its line end and as valid UTF-8
// (bytes that are not are decoded lossily first).
using LineSource = Source<std::string>;

}  // namespace harnwick
