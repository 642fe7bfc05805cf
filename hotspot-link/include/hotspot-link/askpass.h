// The program as the SSH client's password helper: started by the client with
// ZAV_ASKPASS_MODE=1 and the prompt as its first argument, it writes one answer line and ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harnwick {

// Where the answer goes: a text sink with write and flush. Failures are the sink's own business.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void write(std::string_view text) = 0;
  virtual void flush() = 0;
};

// A sink on a file descriptor (standard output for the helper). Write errors (a closed
// descriptor, a reader gone) are ignored.
class FdSink : public TextSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void write(std::string_view text) override;
  void flush() override {}

 private:
  int fd_;
};

// False, writing nothing, unless `mode` is exactly "1". Otherwise writes "yes" when the prompt
// contains "(yes/no", else the password (empty when none), then "\n"; flushes; true.
bool answer_askpass(const std::optional<std::string>& mode, const std::optional<std::string>& password,
                    std::string_view prompt, TextSink& out);

// The first thing main does: reads ZAV_ASKPASS_MODE and ZAV_ASKPASS_PASSWORD (a value that is
// not valid UTF-8 counts as unset) and the prompt (argv[1], empty when missing), and answers on
// standard output. True when this process served as the helper and must end now with status 0.
bool run_askpass_if_requested(int argc, const char* const* argv);

}  // namespace harnwick
