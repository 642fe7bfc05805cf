/*
 * Builds the FamilyStarter functions Core calls on each restart. Each binds an update callback
 * and, given a settings clone, starts one kind of worker from its section of the settings and the
 * demo flag, then wraps the result in its family type behind WorkerFamily.
 */
#include "app/families.h"

#include <chrono>

namespace harnwick {

namespace {

// A starter that calls `start` with the copy and the callback, and holds the worker it gives.
template <class Family, class Callback, class Start>
FamilyStarter held_starter(Callback publish, Start start) {
  // publish is moved into the starter once and passed to each start call, so the same callback
  // serves every restart.
  return [publish = std::move(publish), start](const Settings& copy) -> std::unique_ptr<WorkerFamily> {
    return std::make_unique<Family>(start(copy, publish));
  };
}

}  // namespace

std::vector<RadioView> radio_views_now(const RadioRunner& runner) {
  // Views are taken against the steady clock's current time.
  return radio_views(runner, std::chrono::steady_clock::now());
}

FamilyStarter radio_starter(RadioUpdateCallback publish) {
  return held_starter<RadioFamily>(std::move(publish), [](const Settings& copy, const RadioUpdateCallback& cb) {
    return start_radios(copy.radios, copy.demo, cb);
  });
}

FamilyStarter udp_starter(UdpUpdateCallback publish) {
  return held_starter<UdpFamily>(std::move(publish), [](const Settings& copy, const UdpUpdateCallback& cb) {
    return start_udp_listener(copy.udp, copy.demo, cb);
  });
}

FamilyStarter meshcore_starter(MeshcoreUpdateCallback publish) {
  return held_starter<MeshcoreFamily>(std::move(publish), [](const Settings& copy, const MeshcoreUpdateCallback& cb) {
    return start_meshcore(copy.meshcore, copy.demo, cb);
  });
}

FamilyStarter ftm400_starter(Ftm400UpdateCallback publish) {
  return held_starter<Ftm400Family>(std::move(publish), [](const Settings& copy, const Ftm400UpdateCallback& cb) {
    return start_ftm400(copy.ftm400, copy.demo, cb);
  });
}

}  // namespace harnwick
