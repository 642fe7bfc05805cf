/*
 * Points the program at the fake Pi: a hotspot entry with its address, an SshSource factory using
 * its client key and wrapper PATH, and the log-line stamp.
 */
#include "fake_pi_hotspot.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <utility>

#include "hotspot-link/ssh_source.h"

namespace harnwick {

HotspotConfig fake_pi_hotspot(const FakePi& pi, std::string id, std::string name) {
  HotspotConfig c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.host = pi.host();
  c.user = pi.user();
  c.port = pi.port();
  return c;
}

HotspotSourceFactory fake_pi_sources(const FakePi& pi) {
  // Captures pi by reference; each source asks for client_key(), which makes the pair on first
  // use.
  return [&pi](const HotspotConfig& c) {
    auto s = std::make_unique<SshSource>(c, pi.client_key());
    s->set_extra_env({"PATH=" + pi.client_path()});
    return s;
  };
}

std::string log_stamp_now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "M: %Y-%m-%d %H:%M:%S", &tm);
  std::string s = buf;
  s += '.';
  // Three digits with leading zeros: ms 45 gives '0','4','5', so the stamp ends ".045 ".
  s += char('0' + ms / 100);
  s += char('0' + ms / 10 % 10);
  s += char('0' + ms % 10);
  return s + " ";
}

}  // namespace harnwick
