/*
 * Serializes a MeshcoreView into a JSON object through JsonWriter. write_meshcore_view writes the
 * view's scalar fields, then calls write_mesh_node for each entry of nodes and write_mesh_message
 * for each entry of messages. meshcore_view_json runs that on a fresh writer and returns the
 * finished text. Optional values go through the writer's optional_* calls, and widened turns each
 * optional integer field into an optional int64 first.
 */
#include "hotspot-link/meshcore/meshcore_view.h"

#include "common/json_writer.h"

namespace harnwick {

namespace {

// Every optional count here fits a signed 64-bit integer.
template <typename T>
std::optional<std::int64_t> widened(const std::optional<T>& v) {
  // An empty optional stays empty; a present value is cast, so a port of 8080 is written as the
  // int64 8080.
  return v ? std::optional<std::int64_t>(static_cast<std::int64_t>(*v)) : std::nullopt;
}

}  // namespace

void write_mesh_node(JsonWriter& w, const MeshNode& n) {
  w.begin_object();
  w.key("name").string(n.name);
  w.key("kind").string(n.kind);
  w.key("heardAgoS").optional_integer(widened(n.heard_ago_s));
  w.end_object();
}

void write_mesh_message(JsonWriter& w, const MeshMessage& m) {
  w.begin_object();
  w.key("seq").unsigned_integer(m.seq);
  w.key("time").string(m.time);
  w.key("from").string(m.from);
  w.key("direct").boolean(m.direct);
  w.key("text").string(m.text);
  w.key("snrDb").optional_float32(m.snr_db);
  w.end_object();
}

void write_meshcore_view(JsonWriter& w, const MeshcoreView& v) {
  w.begin_object();
  w.key("configured").boolean(v.configured);
  w.key("host").optional_string(v.host);
  w.key("port").optional_integer(widened(v.port));
  write_link_state(w, "link", v.link);
  w.key("linkDetail").optional_string(v.link_detail);
  w.key("nodeName").optional_string(v.node_name);
  w.key("freqMhz").optional_float64(v.freq_mhz);
  w.key("bwKhz").optional_float64(v.bw_khz);
  w.key("sf").optional_integer(widened(v.sf));
  w.key("batteryMv").optional_integer(widened(v.battery_mv));
  w.key("contacts").unsigned_integer(v.contacts);
  w.key("repeaters").unsigned_integer(v.repeaters);
  w.key("companions").unsigned_integer(v.companions);
  // The key is written before begin_array, so the array becomes the value of "nodes"; an empty
  // vector gives a begin/end pair with no elements between.
  w.key("nodes").begin_array();
  for (const auto& n : v.nodes) write_mesh_node(w, n);
  w.end_array();
  w.key("messages").begin_array();
  for (const auto& m : v.messages) write_mesh_message(w, m);
  w.end_array();
  w.key("readsMessages").boolean(v.reads_messages);
  w.key("demo").boolean(v.demo);
  w.end_object();
}

std::string meshcore_view_json(const MeshcoreView& v) {
  JsonWriter w;
  write_meshcore_view(w, v);
  return w.take();
}

}  // namespace harnwick
