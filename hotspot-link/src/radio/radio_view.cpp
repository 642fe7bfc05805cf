/*
 * Writes a RadioView as a JSON object with camelCase keys, and writes absent optional values as
 * null. radio_view_json uses the compact layout.
 */
#include "hotspot-link/radio/radio_view.h"

#include "common/json_writer.h"

namespace harnwick {

namespace {

// An absent number is written as JSON null, so the key is always present.
void optional_u64(JsonWriter& w, const std::optional<std::uint64_t>& v) {
  if (v) {
    w.unsigned_integer(*v);
  } else {
    w.null();
  }
}

// The VFO is written as a one-character string made from the enum value cast to char, or as null
// when absent.
void optional_vfo(JsonWriter& w, const std::optional<Vfo>& v) {
  if (v) {
    const char letter = static_cast<char>(*v);
    w.string(std::string_view(&letter, 1));
  } else {
    w.null();
  }
}

}  // namespace

void write_radio_view(JsonWriter& w, const RadioView& v) {
  w.begin_object();
  w.key("id").string(v.id);
  w.key("name").string(v.name);
  w.key("source").string(v.source);
  write_link_state(w, "link", v.link);
  w.key("linkDetail").optional_string(v.link_detail);
  w.key("freqHz");
  optional_u64(w, v.freq_hz);
  w.key("mode").optional_string(v.mode);
  w.key("band").optional_string(v.band);
  w.key("transmitting").boolean(v.transmitting);
  w.key("rigStatus").optional_string(v.rig_status);
  w.key("rigType").optional_string(v.rig_type);
  w.key("freqAHz");
  optional_u64(w, v.freq_a_hz);
  w.key("freqBHz");
  optional_u64(w, v.freq_b_hz);
  w.key("rxVfo");
  optional_vfo(w, v.rx_vfo);
  w.key("txVfo");
  optional_vfo(w, v.tx_vfo);
  w.key("split").boolean(v.split);
  w.key("stale").boolean(v.stale);
  w.key("demo").boolean(v.demo);
  w.end_object();
}

std::string radio_view_json(const RadioView& v) {
  JsonWriter w(JsonWriter::Layout::Compact);
  write_radio_view(w, v);
  return w.take();
}

}  // namespace harnwick
