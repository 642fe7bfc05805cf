// The handle the Core keeps for a worker family whose own handle type is not part of this
// library: stopped once, and read for the state snapshot. The radio, decode-listener, MeshCore
// and FTM-400 families are held through it.
#pragma once

#include <functional>
#include <memory>

#include "settings/records.h"

namespace harnwick {

struct StateView;

// Thread-safety: the Core calls every member under the family's slot lock, one call at a time.
class WorkerFamily {
 public:
  virtual ~WorkerFamily() = default;
  // Sets the family's stop flag, ends its blocking reads and joins every thread it started.
  // Harmless when called again.
  virtual void stop() = 0;
  // Copies the family's views, built now under its workers' state locks, into the snapshot's
  // part of that family: `radios`, `udp`, `meshcore` or `ftm400`. A family without a worker
  // leaves the part as it is (an empty list or the default view).
  virtual void add_views(StateView& s) const = 0;
};

// Starts one family from the restart's copy of the settings (the family takes its own part and
// the demo flag, and publishes through the callback its starter holds). Always returns a
// family, also when nothing of it is configured.
using FamilyStarter = std::function<std::unique_ptr<WorkerFamily>(const Settings& copy)>;

}  // namespace harnwick
