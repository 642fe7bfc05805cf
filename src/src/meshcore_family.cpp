/*
 * Wraps a MeshCore worker for Core: stop and view writing go to the worker when there is one, with
 * default views written otherwise.
 */
#include "app/meshcore_family.h"

namespace harnwick {

void MeshcoreFamily::stop() {
  if (worker_) worker_->stop();
}

void MeshcoreFamily::write_views(JsonWriter& w) const {
  if (worker_) write_meshcore_view(w, meshcore_view(*worker_));
  else write_default_views(w, FamilyKind::Meshcore);
}

FamilyStarter meshcore_starter(MeshcoreUpdateCallback publish) {
  return [publish = std::move(publish)](const Settings& copy) -> std::unique_ptr<WorkerFamily> {
    return std::make_unique<MeshcoreFamily>(start_meshcore(copy.meshcore, copy.demo, publish));
  };
}

}  // namespace harnwick
