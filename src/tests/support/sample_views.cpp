/*
 * Builds filled-in view records for four worker families from fixed values, so every call returns
 * the same data. Each builder takes counts for its list fields and appends that many copies of one
 * entry, in which only the leading sequence number differs.
 */
#include "sample_views.h"

namespace harnwick {

// Only the id comes from the caller; the split flag is set with different A and B frequencies and
// different receive and transmit VFOs.
RadioView sample_radio_view(std::string id) {
  RadioView v;
  v.id = std::move(id);
  v.name = "IC-705";
  v.source = "UDP port 2237";
  v.link = LinkState::Online;
  v.freq_hz = 14074000;
  v.mode = "USB";
  v.band = "20m";
  v.rig_status = "On-line";
  v.rig_type = "IC-705";
  v.freq_a_hz = 14074000;
  v.freq_b_hz = 7074000;
  v.rx_vfo = Vfo::A;
  v.tx_vfo = Vfo::B;
  v.split = true;
  return v;
}

UdpView sample_udp_view(int decodes) {
  UdpView v;
  v.configured = true;
  v.host = "127.0.0.1";
  v.port = 2237;
  v.link = LinkState::Online;
  v.program = "WSJT-X";
  v.mode = "FT8";
  v.dial_hz = 14074000;
  v.band = "20m";
  // Sequence numbers count down from `decodes` to 1, so with 3 the entries carry 3, 2, 1 and the
  // first has the highest.
  for (int i = 0; i < decodes; ++i) {
    v.decodes.push_back(DecodeEntry{static_cast<std::uint64_t>(decodes - i), "10:42:15", -12, 0.3f, 1234, "~",
                                    "CQ GM4QXZ IO85"});
  }
  return v;
}

MeshcoreView sample_meshcore_view(int nodes, int messages) {
  MeshcoreView v;
  v.configured = true;
  v.host = "10.0.0.5";
  v.port = 5000;
  v.link = LinkState::Online;
  v.node_name = "Shack";
  v.freq_mhz = 869.525;
  v.bw_khz = 250.0;
  v.sf = 11;
  v.battery_mv = 4100;
  v.contacts = 30;
  v.repeaters = 5;
  v.companions = 20;
  for (int i = 0; i < nodes; ++i) v.nodes.push_back(MeshNode{"Hill repeater", "repeater", 120});
  // Numbered downward like the decodes, e.g. 2 then 1 for two messages.
  for (int i = 0; i < messages; ++i) {
    v.messages.push_back(
        MeshMessage{static_cast<std::uint64_t>(messages - i), "10:41", "Alice", true, "On my way to the club", 7.5f});
  }
  v.reads_messages = true;
  return v;
}

Ftm400View sample_ftm400_view(int heard) {
  Ftm400View v;
  v.configured = true;
  v.port = "/dev/ttyUSB0";
  v.baud = 9600;
  v.link = LinkState::Online;
  v.gps = GpsView{true, 55.95, -3.19, "IO85jw", 85.0, 0.0, std::nullopt, 9, "10:42:30"};
  // Zero or a negative count leaves the list empty.
  for (int i = 0; i < heard; ++i) {
    v.heard.push_back(AprsEntry{static_cast<std::uint64_t>(heard - i), "10:40:02", "MM0XYZ-9", "position", 12.4,
                                231.0, "!5557.00N/00311.00W>Mobile"});
  }
  v.lines = 1234;
  return v;
}

}  // namespace harnwick
