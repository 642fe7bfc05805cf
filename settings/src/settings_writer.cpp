/*
 * Turns Settings into the JSON text that save writes, using a JsonWriter: write_settings walks the
 * record tree, and each record writer emits one object with its keys in the same order as the
 * reader's field tables. Every key is written each time, with absent optionals as null. The text
 * therefore uses only the object form of the two forms the reader accepts.
 */
#include "settings/settings_writer.h"

#include <variant>

#include "common/json_writer.h"

namespace harnwick {

void write_hotspot_config(JsonWriter& w, const HotspotConfig& h) {
  w.begin_object();
  w.key("id").string(h.id);
  w.key("name").string(h.name);
  w.key("host").string(h.host);
  w.key("user").string(h.user);
  // An absent port is written as null, so the key is always present.
  w.key("port");
  if (h.port) {
    w.unsigned_integer(*h.port);
  } else {
    w.null();
  }
  w.key("enabled").boolean(h.enabled);
  w.end_object();
}

void write_radio_source_config(JsonWriter& w, const RadioSourceConfig& s) {
  w.begin_object();
  w.key("kind").string(s.kind_text());
  // Only the variant's one field follows the tag: rig for Omnirig, and port for any other value,
  // which is read through std::get as Udp.
  if (const auto* o = std::get_if<RadioSourceConfig::Omnirig>(&s.value)) {
    w.key("rig").unsigned_integer(o->rig);
  } else {
    w.key("port").unsigned_integer(std::get<RadioSourceConfig::Udp>(s.value).port);
  }
  w.end_object();
}

void write_radio_config(JsonWriter& w, const RadioConfig& r) {
  w.begin_object();
  w.key("id").string(r.id);
  w.key("name").string(r.name);
  w.key("source");
  write_radio_source_config(w, r.source);
  w.key("enabled").boolean(r.enabled);
  w.end_object();
}

void write_udp_config(JsonWriter& w, const UdpConfig& u) {
  w.begin_object();
  w.key("host").string(u.host);
  w.key("port").unsigned_integer(u.port);
  w.end_object();
}

void write_qrz_creds(JsonWriter& w, const QrzCreds& q) {
  w.begin_object();
  w.key("username").string(q.username);
  w.key("password").string(q.password);
  w.end_object();
}

void write_mesh_config(JsonWriter& w, const MeshConfig& m) {
  w.begin_object();
  w.key("host").string(m.host);
  w.key("port").unsigned_integer(m.port);
  w.key("read_messages").boolean(m.read_messages);
  w.end_object();
}

void write_ftm_config(JsonWriter& w, const FtmConfig& f) {
  w.begin_object();
  w.key("port").string(f.port);
  w.key("baud").unsigned_integer(f.baud);
  w.end_object();
}

namespace {

// Writes the record through `write` when present and null otherwise, which read_optional reads
// back as an absent record.
template <class T, class Fn>
void optional_record(JsonWriter& w, const std::optional<T>& v, Fn write) {
  if (v) {
    write(w, *v);
  } else {
    w.null();
  }
}

}  // namespace

void write_settings(JsonWriter& w, const Settings& s) {
  w.begin_object();
  w.key("keyPath").optional_string(s.key_path);
  w.key("demo").boolean(s.demo);
  // Lists are written as arrays even when empty, never as null.
  w.key("hotspots").begin_array();
  for (const auto& h : s.hotspots) write_hotspot_config(w, h);
  w.end_array();
  w.key("radios").begin_array();
  for (const auto& r : s.radios) write_radio_config(w, r);
  w.end_array();
  w.key("qrz");
  optional_record(w, s.qrz, write_qrz_creds);
  w.key("udp");
  optional_record(w, s.udp, write_udp_config);
  w.key("meshcore");
  optional_record(w, s.meshcore, write_mesh_config);
  w.key("ftm400");
  optional_record(w, s.ftm400, write_ftm_config);
  w.key("callsign").optional_string(s.callsign);
  w.end_object();
}

// Uses the pretty layout; this is the full text that Settings::save hands to replace_file.
std::string settings_json_text(const Settings& s) {
  JsonWriter w(JsonWriter::Layout::Pretty);
  write_settings(w, s);
  return w.take();
}

// Writes its own key before the array, so the caller must be inside an open object.
void write_hotspot_configs(JsonWriter& w, std::string_view key, const std::vector<HotspotConfig>& list) {
  w.key(key).begin_array();
  for (const auto& h : list) write_hotspot_config(w, h);
  w.end_array();
}

void write_radio_configs(JsonWriter& w, std::string_view key, const std::vector<RadioConfig>& list) {
  w.key(key).begin_array();
  for (const auto& r : list) write_radio_config(w, r);
  w.end_array();
}

}  // namespace harnwick
