// A worker's state behind its own mutex, shared (reference-counted) between the worker, the
// family's ticker and the application core's snapshots.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace harnwick {

// Lock `mutex` for every access to `value`. No thread ever holds two such locks.
template <typename T>
struct Guarded {
  template <typename... Args>
  explicit Guarded(Args&&... args) : value(std::forward<Args>(args)...) {}

  mutable std::mutex mutex;
  T value;
};

template <typename T>
using SharedState = std::shared_ptr<Guarded<T>>;

template <typename T, typename... Args>
SharedState<T> make_shared_state(Args&&... args) {
  return std::make_shared<Guarded<T>>(std::forward<Args>(args)...);
}

}  // namespace harnwick
