/*
 * Answers a password prompt from an SSH-style askpass helper when the environment asks for it.
 * run_askpass_if_requested reads the mode and password variables, and answer_askpass writes
 * exactly one line to standard output.
 */
#include "hotspot-link/askpass.h"

#include <unistd.h>

#include "common/utf8.h"
#include "platform/descriptor_io.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace harnwick {
namespace {

// A value that is not valid UTF-8 counts as unset: a bad mode turns the helper off, and a bad
// password gives an empty answer.
std::optional<std::string> env_text(std::string_view name) {
  std::optional<std::string> v = env_var(name);
  if (v && !is_valid_utf8(*v)) return std::nullopt;
  return v;
}

}  // namespace

// Write errors are ignored; the helper still reports that it answered.
void FdSink::write(std::string_view text) { (void)write_all(fd_, text); }

bool answer_askpass(const std::optional<std::string>& mode, const std::optional<std::string>& password,
                    std::string_view prompt, TextSink& out) {
  // Only a mode of exactly "1" answers. Anything else returns false so the caller goes on with its
  // normal start.
  if (!mode || *mode != "1") return false;
  std::string answer;
  // A yes/no confirmation prompt gets "yes" even when a password is set.
  if (prompt.find("(yes/no") != std::string_view::npos) {
    answer = "yes";
  } else if (password) {
    answer = *password;
  }
  // The line end is always written; with no password the answer is just "\n".
  answer += '\n';
  out.write(answer);
  out.flush();
  return true;
}

bool run_askpass_if_requested(int argc, const char* const* argv) {
  const std::optional<std::string> mode = env_text("ZAV_ASKPASS_MODE");
  if (!mode || *mode != "1") return false;
  // A reader that went away must not kill the helper: it still ends with status 0.
  ignore_sigpipe();
  const std::string_view prompt = argc > 1 && argv[1] != nullptr ? argv[1] : "";
  FdSink out(STDOUT_FILENO);
  return answer_askpass(mode, env_text("ZAV_ASKPASS_PASSWORD"), prompt, out);
}

}  // namespace harnwick
