// Fuzz target: any datagram through both WSJT-X decoders. They must never read past the buffer,
// and must agree on which datagrams are messages at all.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/json_writer.h"
#include "common/utf8.h"
#include "hotspot-link/decodes/udp_state.h"
#include "hotspot-link/radio/wsjtx_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harnwick;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto message = decode_wsjtx_message(bytes);
  const auto reading = decode_wsjtx_status(bytes);
  // A readable message always gives the rig source a reading; a Status the same in both.
  if (message && !reading) __builtin_trap();
  if (message && std::holds_alternative<WsjtxStatus>(*message) && reading->keep_alive) __builtin_trap();
  if (message) {
    UdpState state;
    state.apply(*message, MonoInstant{});
    const UdpView view = state.snapshot(MonoInstant{});
    for (const auto& d : view.decodes) {
      if (d.message.empty() || !is_valid_utf8(d.message) || !is_valid_utf8(d.mode)) __builtin_trap();
    }
    if (view.program && !is_valid_utf8(*view.program)) __builtin_trap();
    (void)udp_view_json(view);
  }
  return 0;
}
