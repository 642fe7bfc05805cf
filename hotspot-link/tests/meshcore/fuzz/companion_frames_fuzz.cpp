// Fuzz target for splitting the radio's byte stream into frames and decoding them. Besides
// "never crash", it checks that the stream gives the same frames however it is cut into
// receives, that the receive buffer never holds more than one partial frame plus one receive,
// and that every decoded event can be applied and the view written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hotspot-link/meshcore/companion_protocol.h"
#include "hotspot-link/meshcore/mesh_state.h"
#include "hotspot-link/meshcore/meshcore_view.h"

namespace {

using namespace harnwick;

std::vector<std::string> split(std::string_view stream, std::size_t chunk) {
  std::vector<std::string> frames;
  std::string buffer;
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    buffer.append(stream.substr(at, chunk));
    while (auto p = next_companion_frame(buffer)) {
      if (p->empty() || p->size() > kMaxRadioPayload) std::abort();
      frames.push_back(std::move(*p));
    }
    if (buffer.size() > 3 + kMaxRadioPayload + chunk) std::abort();
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 64;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto whole = split(stream, stream.size() + 1);
  const auto cut = split(stream, chunk);
  if (whole != cut) std::abort();

  MeshState state = MeshState::initial(MeshConfig{"radio", 5000, true}, false);
  for (const auto& payload : whole) {
    if (auto event = decode_companion_frame(payload)) state.apply(*event);
  }
  const std::string json = meshcore_view_json(state.snapshot(1'800'000'000));
  if (json.empty() || json.front() != '{') std::abort();
  return 0;
}
