// Fuzz target for the path from the serial port's bytes to the view: the line splitter and the
// reader's state. The first byte picks where the rest is cut into chunks. Checks: the lines do
// not depend on the chunking, hold no CR or LF and are valid UTF-8 of at most 512 input bytes;
// the state keeps its list limits and its view is valid JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_value.h"
#include "common/utf8.h"
#include "hotspot-link/ftm400/ftm400_state.h"
#include "hotspot-link/ftm400/line_splitter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harnwick;
  if (size == 0) return 0;
  const std::size_t step = std::size_t(data[0]) + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<std::string> whole;
  LineSplitter one;
  one.feed(bytes, [&](std::string line) { whole.push_back(std::move(line)); });

  std::vector<std::string> chunked;
  LineSplitter many;
  Ftm400State state(FtmConfig{"/dev/ttyUSB0", 9600}, false);
  const MonoInstant t0 = MonoInstant{} + std::chrono::hours(1);
  std::uint64_t counted = 0;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    many.feed(bytes.substr(at, step), [&](std::string line) {
      if (state.handle_line(line, t0, 0)) ++counted;
      chunked.push_back(std::move(line));
    });
  }
  if (whole != chunked) __builtin_trap();
  for (const std::string& line : whole) {
    if (line.empty() || line.find_first_of("\r\n") != std::string::npos || !is_valid_utf8(line)) __builtin_trap();
    if (line.size() > 3 * LineSplitter::kMaxLineBytes) __builtin_trap();
  }

  if (state.line_count != counted) __builtin_trap();
  if (state.heard.size() > Ftm400State::kHeardMax || state.unrecognised.size() > Ftm400State::kUnrecognisedMax) {
    __builtin_trap();
  }
  const Ftm400View view = state.snapshot(t0);
  if (!JsonValue::parse(ftm400_view_json(view)).ok()) __builtin_trap();
  return 0;
}
