// The device families the Core holds behind WorkerFamily: the MeshCore client and the FTM-400
// reader, each started with its own update callback.
#pragma once

#include <memory>

#include "app/worker_family.h"
#include "common/json_writer.h"
#include "hotspot-link/ftm400/ftm400_reader.h"
#include "hotspot-link/meshcore/meshcore_client.h"

namespace harnwick {

// A family's own worker handle: stopped through it, and its view (built by `View` under the
// worker's state lock) written with `Write`. Thread-safety: as WorkerFamily.
template <class Worker, auto View, auto Write, FamilyKind Kind>
class HeldFamily : public WorkerFamily {
 public:
  explicit HeldFamily(std::unique_ptr<Worker> worker) : worker_(std::move(worker)) {}
  void stop() override {
    if (worker_) worker_->stop();
  }
  void write_views(JsonWriter& w) const override {
    if (worker_) Write(w, View(*worker_));
    else write_default_views(w, Kind);
  }

 private:
  std::unique_ptr<Worker> worker_;
};

using MeshcoreFamily = HeldFamily<MeshcoreWorker, meshcore_view, write_meshcore_view, FamilyKind::Meshcore>;
using Ftm400Family = HeldFamily<Ftm400Worker, ftm400_view, write_ftm400_view, FamilyKind::Ftm400>;

// start_meshcore with the copy's MeshCore setting, its demo flag and `publish`.
FamilyStarter meshcore_starter(MeshcoreUpdateCallback publish);
// start_ftm400 with the copy's FTM-400 setting, its demo flag and `publish`.
FamilyStarter ftm400_starter(Ftm400UpdateCallback publish);

}  // namespace harnwick
