#include "shell/app_handle.h"

namespace harnwick {

void AppHandle::emit(std::string_view event, std::string_view item, std::string payload_json) const noexcept {
  if (!sink_) return;
  try {
    sink_->emit(event, item, std::move(payload_json));
  } catch (...) {
    // A lost event is made good by the page's next full state.
  }
}

}  // namespace harnwick
