#include "app/families.h"

namespace harnwick {

FamilyStarter meshcore_starter(MeshcoreUpdateCallback publish) {
  return [publish = std::move(publish)](const Settings& copy) -> std::unique_ptr<WorkerFamily> {
    return std::make_unique<MeshcoreFamily>(start_meshcore(copy.meshcore, copy.demo, publish));
  };
}

FamilyStarter ftm400_starter(Ftm400UpdateCallback publish) {
  return [publish = std::move(publish)](const Settings& copy) -> std::unique_ptr<WorkerFamily> {
    return std::make_unique<Ftm400Family>(start_ftm400(copy.ftm400, copy.demo, publish));
  };
}

}  // namespace harnwick
