/*
 * Writes the JSON that a family's view shows before any worker runs, and makes starters that
 * produce an IdleFamily of a fixed kind. Radios default to an empty array. Each other family
 * defaults to an object that is unconfigured, has its link offline, null optional fields, zero
 * counters, empty lists and demo false. Keys are written in a fixed order, and the command tests
 * compare that text byte for byte, so adding, removing or reordering a key changes their expected
 * strings.
 */
#include "app/worker_family.h"

#include "common/json_writer.h"
#include "settings/link_state.h"

namespace harnwick {

namespace {

// Writes each key with a JSON null, in the order given.
void nulls(JsonWriter& w, std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys) w.key(k).null();
}

void empty_array(JsonWriter& w, std::string_view key) { w.key(key).begin_array().end_array(); }

}  // namespace

// Each case writes exactly one complete JSON value and returns. A kind outside these four writes
// nothing, which would leave the surrounding document without a value.
void write_default_views(JsonWriter& w, FamilyKind kind) {
  switch (kind) {
    case FamilyKind::Radios:
      w.begin_array().end_array();
      return;
    case FamilyKind::Udp:
      w.begin_object();
      w.key("configured").boolean(false);
      nulls(w, {"host", "port"});
      // Writes the "link" key through the same helper as live views, so its text ("offline") stays
      // in step with them.
      write_link_state(w, "link", LinkState::Offline);
      nulls(w, {"linkDetail", "program", "mode", "dialHz", "band"});
      w.key("transmitting").boolean(false);
      w.key("stale").boolean(false);
      empty_array(w, "decodes");
      w.key("demo").boolean(false);
      w.end_object();
      return;
    case FamilyKind::Meshcore:
      w.begin_object();
      w.key("configured").boolean(false);
      nulls(w, {"host", "port"});
      write_link_state(w, "link", LinkState::Offline);
      nulls(w, {"linkDetail", "nodeName", "freqMhz", "bwKhz", "sf", "batteryMv"});
      w.key("contacts").unsigned_integer(0);
      w.key("repeaters").unsigned_integer(0);
      w.key("companions").unsigned_integer(0);
      empty_array(w, "nodes");
      empty_array(w, "messages");
      w.key("readsMessages").boolean(false);
      w.key("demo").boolean(false);
      w.end_object();
      return;
    case FamilyKind::Ftm400:
      w.begin_object();
      w.key("configured").boolean(false);
      nulls(w, {"port", "baud"});
      write_link_state(w, "link", LinkState::Offline);
      w.key("linkDetail").null();
      w.key("quiet").boolean(false);
      w.key("gps").null();
      empty_array(w, "heard");
      w.key("lines").unsigned_integer(0);
      empty_array(w, "unrecognised");
      w.key("demo").boolean(false);
      w.end_object();
      return;
  }
}

FamilyStarter idle_family_starter(FamilyKind kind) {
  // Captures kind by value so the starter remains valid after this call returns. The settings
  // argument is ignored, so every start yields an idle family.
  return [kind](const Settings&) { return std::make_unique<IdleFamily>(kind); };
}

}  // namespace harnwick
