#include "app/open_url.h"

#include <memory>
#include <system_error>
#include <thread>

#include "common/text.h"
#include "hotspot-link/online/allowed_url.h"
#include "common/utf8.h"
#include "platform/process.h"

namespace harnwick {

namespace {

bool refused_character(char32_t c) {
  // Rejects the C0 controls below 0x20 and the DEL and C1 range 0x7F to 0x9F.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == U'"' || is_white_space(c);
}

}  // namespace

LinkOpener LinkOpener::program_default() {
  LinkOpener o;
  o.vendor_rule = [](std::string_view url) { return is_allowed_url(url); };
  return o;
}

bool link_is_allowed(std::string_view url, const std::function<bool(std::string_view)>& vendor_rule) {
  for (std::size_t pos = 0; pos < url.size();) {
    // Checked before the vendor rule, so no rule can let these characters through.
    if (refused_character(next_code_point(url, pos))) return false;
  }
  if (vendor_rule && vendor_rule(url)) return true;
  constexpr std::string_view scheme = "https://";
  if (url.size() < scheme.size() || url.substr(0, scheme.size()) != scheme) return false;
  std::string_view rest = url.substr(scheme.size());
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  for (std::string_view allowed : kLinkHosts) {
    if (host == allowed) return true;
  }
  return false;
}

Status open_url(std::string_view url, const LinkOpener& opener) {
  if (!link_is_allowed(url, opener.vendor_rule)) return Error{std::string(kLinkRefusedText)};
  SpawnOptions options;
  options.program = opener.program;
  options.args = {std::string(url)};
  options.extra_env = opener.extra_env;
  options.std_in = StdStream::null;
  options.std_out = StdStream::null;
  options.std_err = StdStream::null;
  options.ends_with_program = false;  // the browser it hands the link to stays open after us
  auto started = Process::spawn(options);
  if (!started) {
    return Error{"Could not open the browser: " + spawn_error_reason(opener.program, started.error())};
  }
  std::shared_ptr<Process> child = std::move(started).value();
  try {
    // The thread holds the shared pointer, so the process object lives until the wait ends.
    std::thread([child] { child->wait(); }).detach();
  } catch (const std::system_error&) {
    child->wait();  // no thread for the reaper: the opener hands over to the browser quickly
  }
  return ok_status();
}

}  // namespace harnwick
