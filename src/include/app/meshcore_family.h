// The MeshCore family as the Core holds it: its worker behind the WorkerFamily handle, started
// with the MeshCore callback.
#pragma once

#include <memory>

#include "app/worker_family.h"
#include "hotspot-link/meshcore/meshcore_client.h"

namespace harnwick {

// Thread-safety: as WorkerFamily (called under the Core's MeshCore slot lock).
class MeshcoreFamily : public WorkerFamily {
 public:
  explicit MeshcoreFamily(std::unique_ptr<MeshcoreWorker> worker) : worker_(std::move(worker)) {}
  void stop() override;
  // The worker's view at the current Unix time (the default view when it has no worker).
  void write_views(JsonWriter& w) const override;

 private:
  std::unique_ptr<MeshcoreWorker> worker_;
};

// start_meshcore with the copy's MeshCore setting, its demo flag and `publish`.
FamilyStarter meshcore_starter(MeshcoreUpdateCallback publish);

}  // namespace harnwick
