#include "hotspot-link/askpass.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/utf8.h"

namespace harnwick {
namespace {

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  std::string s(v);
  if (!is_valid_utf8(s)) return std::nullopt;
  return s;
}

}  // namespace

void FdSink::write(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool answer_askpass(const std::optional<std::string>& mode, const std::optional<std::string>& password,
                    std::string_view prompt, TextSink& out) {
  if (!mode || *mode != "1") return false;
  std::string answer;
  if (prompt.find("(yes/no") != std::string_view::npos) {
    answer = "yes";
  } else if (password) {
    answer = *password;
  }
  answer += '\n';
  out.write(answer);
  out.flush();
  return true;
}

bool run_askpass_if_requested(int argc, const char* const* argv) {
  const std::optional<std::string> mode = env_text("ZAV_ASKPASS_MODE");
  if (!mode || *mode != "1") return false;
  // A reader that went away must not kill the helper: it still ends with status 0.
  ::signal(SIGPIPE, SIG_IGN);
  const std::string_view prompt = argc > 1 && argv[1] != nullptr ? argv[1] : "";
  FdSink out(STDOUT_FILENO);
  return answer_askpass(mode, env_text("ZAV_ASKPASS_PASSWORD"), prompt, out);
}

}  // namespace harnwick
