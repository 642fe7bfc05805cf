// The handle the Core keeps for a worker family whose own handle type is not part of this
// library: stopped once, and read for the state snapshot as JSON. The radio, decode-listener,
// MeshCore and FTM-400 families are held through it; each family's adapter writes its views
// with that family's own writer.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "settings/records.h"

namespace harnwick {

class JsonWriter;

// Thread-safety: the Core calls every member under the family's slot lock, one call at a time.
class WorkerFamily {
 public:
  virtual ~WorkerFamily() = default;
  // Sets the family's stop flag, ends its blocking reads and joins every thread it started.
  // Harmless when called again.
  virtual void stop() = 0;
  // Writes the family's part of the snapshot as the next value of `w`: an array of views for the
  // radios, one view object for each of the other families.
  virtual void write_views(JsonWriter& w) const = 0;
};

// Starts one family from the restart's copy of the settings (the family takes its own part and
// the demo flag, and publishes through the callback its starter holds). Always returns a
// family, also when nothing of it is configured.
using FamilyStarter = std::function<std::unique_ptr<WorkerFamily>(const Settings& copy)>;

// The four families the Core holds through WorkerFamily, in start order after the hotspots.
enum class FamilyKind { Radios, Udp, Meshcore, Ftm400 };

// What the snapshot shows for a family without a worker: an empty radio list, or the default
// view of the decode listener, the MeshCore client or the FTM-400 reader (not configured,
// "offline", every optional value null, lists empty, counts 0).
void write_default_views(JsonWriter& w, FamilyKind kind);

// A family that runs no thread and shows the default views: the stand-in for a family whose
// workers this build does not have.
class IdleFamily : public WorkerFamily {
 public:
  explicit IdleFamily(FamilyKind kind) : kind_(kind) {}
  void stop() override {}
  void write_views(JsonWriter& w) const override { write_default_views(w, kind_); }

 private:
  FamilyKind kind_;
};

// A starter that always gives an IdleFamily of that kind.
FamilyStarter idle_family_starter(FamilyKind kind);

}  // namespace harnwick
