// Reading settings.json once at start-up. Loading never fails: whatever goes wrong, the program
// runs on the default settings with a notice for the operator, and a file it could not use is
// left exactly as it was.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/utf8.h"
#include "settings/records.h"
#include "settings/settings_file.h"
#include "settings/settings_reader.h"

namespace harnwick {

namespace fs = std::filesystem;

namespace {

// Reads the whole file. Returns 0 or the error number.
int read_file(const fs::path& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return e;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return 0;
}

}  // namespace

SettingsLoad Settings::load(const fs::path& path) {
  SettingsLoad result;
  std::string text;
  if (const int e = read_file(path, text); e != 0) {
    if (e == ENOENT) {
      if (auto saved = result.settings.save(path); !saved) {
        result.notice = "Could not create settings.json: " + saved.error();
      }
    } else {
      result.notice = "Could not read settings.json: " + os_error_text(e);
    }
    return result;
  }
  if (!is_valid_utf8(text)) {
    result.notice = "Could not read settings.json: stream did not contain valid UTF-8";
    return result;
  }
  auto read = read_settings_json(text);
  if (!read) {
    result.notice = "settings.json could not be read (" + read.error() +
                    "). Using the defaults; the file was not changed.";
    return result;
  }
  result.settings = std::move(read).value();
  return result;
}

}  // namespace harnwick
