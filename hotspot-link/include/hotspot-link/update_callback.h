// The callable through which a worker family hands its view records to the application core.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace harnwick {

// A shared, reference-counted callable that takes one view record by value and publishes it.
// Copies share the same target. It may be called from any thread, also from two at once; the
// target must take no lock that a worker's state uses, so a caller may hold its own state lock.
// An empty callback does nothing.
//
//   UpdateCallback<HotspotView> cb([](HotspotView v) { ... });
//   cb(view);
template <typename View>
class UpdateCallback {
 public:
  using Function = std::function<void(View)>;

  UpdateCallback() = default;
  explicit UpdateCallback(Function f)
      : f_(f ? std::make_shared<const Function>(std::move(f)) : nullptr) {}

  void operator()(View view) const {
    if (f_) (*f_)(std::move(view));
  }

  explicit operator bool() const { return f_ != nullptr; }

 private:
  std::shared_ptr<const Function> f_;
};

}  // namespace harnwick
