// Collects the view records that a family publishes, from any thread, for tests to look at.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "hotspot-link/update_callback.h"

namespace harnwick {

template <typename View>
class ViewLog {
 public:
  // A callback that appends every view it is given. The log must outlive the callback's users.
  UpdateCallback<View> callback() {
    return UpdateCallback<View>([this](View v) {
      std::lock_guard lock(mutex_);
      views_.push_back(std::move(v));
    });
  }

  std::vector<View> views() const {
    std::lock_guard lock(mutex_);
    return views_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return views_.size();
  }
  std::optional<View> last() const {
    std::lock_guard lock(mutex_);
    if (views_.empty()) return std::nullopt;
    return views_.back();
  }
  bool any(const std::function<bool(const View&)>& pred) const {
    std::lock_guard lock(mutex_);
    for (const View& v : views_) {
      if (pred(v)) return true;
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<View> views_;
};

}  // namespace harnwick
