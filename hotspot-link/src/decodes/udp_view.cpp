/*
 * Turns a UdpView into JSON through a JsonWriter: write_udp_view writes one object with its keys
 * in a fixed order and hands each decode, in the view's order, to write_decode_entry, and
 * udp_view_json runs it on a compact writer and returns the taken text.
 */
#include "hotspot-link/decodes/udp_view.h"

#include "common/json_writer.h"

namespace harnwick {

void write_decode_entry(JsonWriter& w, const DecodeEntry& d) {
  w.begin_object();
  w.key("seq").unsigned_integer(d.seq);
  w.key("time").string(d.time);
  w.key("snr").integer(d.snr);
  w.key("dt").float32(d.dt);
  w.key("df").unsigned_integer(d.df);
  w.key("mode").string(d.mode);
  w.key("message").string(d.message);
  w.end_object();
}

void write_udp_view(JsonWriter& w, const UdpView& v) {
  w.begin_object();
  w.key("configured").boolean(v.configured);
  w.key("host").optional_string(v.host);
  // The key goes out before the branch, so "port" is in every object: the number when a port is
  // set, otherwise null; "dialHz" below works the same way.
  w.key("port");
  if (v.port) {
    w.unsigned_integer(*v.port);
  } else {
    w.null();
  }
  write_link_state(w, "link", v.link);
  w.key("linkDetail").optional_string(v.link_detail);
  w.key("program").optional_string(v.program);
  w.key("mode").optional_string(v.mode);
  w.key("dialHz");
  if (v.dial_hz) {
    w.unsigned_integer(*v.dial_hz);
  } else {
    w.null();
  }
  w.key("band").optional_string(v.band);
  w.key("transmitting").boolean(v.transmitting);
  w.key("stale").boolean(v.stale);
  w.key("decodes").begin_array();
  for (const DecodeEntry& d : v.decodes) write_decode_entry(w, d);
  w.end_array();
  w.key("demo").boolean(v.demo);
  w.end_object();
}

std::string udp_view_json(const UdpView& v) {
  JsonWriter w(JsonWriter::Layout::Compact);
  write_udp_view(w, v);
  return w.take();
}

}  // namespace harnwick
