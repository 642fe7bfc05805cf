// Fuzz target for the texts the online links read from outside: QRZ's XML answers, the output
// of `ping`, the update file, links, and the callsign texts the page sends. Besides "never
// crash", it checks the promises each reader makes about what it returns.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "hotspot-link/online/allowed_url.h"
#include "hotspot-link/online/ping.h"
#include "hotspot-link/online/qrz_text.h"
#include "hotspot-link/online/update_check.h"

namespace {

using namespace harnwick;

void require(bool condition) {
  if (!condition) std::abort();
}

class BodyFetcher : public HttpGet {
 public:
  explicit BodyFetcher(std::string_view body) : body_(body) {}
  Result<std::string> get(std::string_view) const override { return std::string(body_); }

 private:
  std::string_view body_;
};

std::string percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool valid = is_valid_utf8(text);

  for (std::string_view name : {"Key", "Error", "call", "fname", "Message"}) {
    if (auto v = xml_text(text, name)) {
      require(v->size() <= text.size());  // references only ever shrink
      if (valid) require(is_valid_utf8(*v));
    }
  }

  if (auto call = normalize_callsign(text)) require(looks_like_callsign(*call));

  const std::string encoded = percent_encode(text);
  for (char c : encoded) {
    require((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '%');
  }
  require(percent_decode(encoded) == text);

  if (auto ms = parse_ping_time(text)) require(!(*ms < 0.0));

  if (is_allowed_url(text)) {
    require(text.starts_with("https://") && text.find('\\') == std::string_view::npos);
  }

  Result<UpdateInfo> info = check_for_update(BodyFetcher(text), "https://a", "0.0.24");
  if (info) {
    require(!info.value().latest.empty());
    if (info.value().url) require(is_allowed_url(*info.value().url));
  }
  return 0;
}
