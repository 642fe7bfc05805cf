// The worker families the Core holds behind WorkerFamily: the radios, the decode listener, the
// MeshCore client and the FTM-400 reader, each started with its own update callback.
#pragma once

#include <memory>

#include "app/state_view.h"
#include "app/worker_family.h"
#include "hotspot-link/decodes/udp_listener.h"
#include "hotspot-link/ftm400/ftm400_reader.h"
#include "hotspot-link/meshcore/meshcore_client.h"
#include "hotspot-link/radio/radio_workers.h"

namespace harnwick {

// A family's own worker handle: stopped through it, and its views (built by `View` under the
// workers' state locks) stored in the snapshot's member `Part`. Thread-safety: as WorkerFamily.
template <class Worker, auto View, auto Part>
class HeldFamily : public WorkerFamily {
 public:
  explicit HeldFamily(std::unique_ptr<Worker> worker) : worker_(std::move(worker)) {}
  void stop() override {
    if (worker_) worker_->stop();
  }
  void add_views(StateView& s) const override {
    if (worker_) s.*Part = View(*worker_);
  }

 private:
  std::unique_ptr<Worker> worker_;
};

// radio_views at the current instant.
std::vector<RadioView> radio_views_now(const RadioRunner& runner);

using RadioFamily = HeldFamily<RadioRunner, radio_views_now, &StateView::radios>;
using UdpFamily = HeldFamily<UdpWorker, udp_view, &StateView::udp>;
using MeshcoreFamily = HeldFamily<MeshcoreWorker, meshcore_view, &StateView::meshcore>;
using Ftm400Family = HeldFamily<Ftm400Worker, ftm400_view, &StateView::ftm400>;

// start_radios with the copy's radio list, its demo flag and `publish`.
FamilyStarter radio_starter(RadioUpdateCallback publish);
// start_udp_listener with the copy's decode-listener setting, its demo flag and `publish`.
FamilyStarter udp_starter(UdpUpdateCallback publish);
// start_meshcore with the copy's MeshCore setting, its demo flag and `publish`.
FamilyStarter meshcore_starter(MeshcoreUpdateCallback publish);
// start_ftm400 with the copy's FTM-400 setting, its demo flag and `publish`.
FamilyStarter ftm400_starter(Ftm400UpdateCallback publish);

}  // namespace harnwick
