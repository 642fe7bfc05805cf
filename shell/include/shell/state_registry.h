// The application state that the shell hands to stateful page commands, registered by name.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

namespace harnwick {

// Thread-safe: registration and look-ups may happen on any thread at the same time.
class StateRegistry {
 public:
  // Registers `state` under `name`, replacing what was registered there.
  template <class T>
  void manage(std::string name, std::shared_ptr<T> state) {
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(std::move(name), Entry{std::type_index(typeid(T)), std::move(state)});
  }

  // A new reference to the state registered under `name`, or none when nothing of type T is.
  template <class T>
  std::shared_ptr<T> get(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    if (it == entries_.end() || it->second.type != std::type_index(typeid(T))) return nullptr;
    return std::static_pointer_cast<T>(it->second.state);
  }

 private:
  struct Entry {
    std::type_index type;
    std::shared_ptr<void> state;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

// The failure of a stateful command that finds no state: "state not managed for field `{state}`
// on command `{command}`", then the sentence that asks for the state to be registered first.
std::string state_missing_text(std::string_view state, std::string_view command);

}  // namespace harnwick
