// Turns demo mode on for a user's first run: writes settings.json with the default settings and
// demo on when the user has no settings file yet, and never changes one that exists (whatever
// it holds). scripts/run calls it before starting the program, so a newcomer sees the demo
// dashboard; the program itself still starts with demo off.
//   harnwick_first_run        (the configuration folder as the program finds it)
// Exit status 0 when the file was written or already there (a line on standard output says
// which was done only when it was written), 1 with the reason on standard error otherwise.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/startup.h"
#include "platform/paths.h"
#include "settings/records.h"

int main() {
  namespace fs = std::filesystem;
  auto dir = harnwick::user_config_dir();
  if (!dir) {
    std::fprintf(stderr, "harnwick_first_run: no config folder: %s\n", dir.error().c_str());
    return 1;
  }
  const fs::path path = harnwick::settings_path_in(dir.value());
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec && status.type() != fs::file_type::not_found) {
    std::fprintf(stderr, "harnwick_first_run: %s: %s\n", path.c_str(), ec.message().c_str());
    return 1;
  }
  if (status.type() != fs::file_type::not_found) return 0;  // the user's own settings: untouched

  harnwick::Settings settings;
  settings.demo = true;
  if (auto saved = settings.save(path); !saved) {
    std::fprintf(stderr, "harnwick_first_run: could not write %s: %s\n", path.c_str(), saved.error().c_str());
    return 1;
  }
  std::printf("First run: demo mode is on (%s was new). Turn it off with the \"Demo mode\" chip in the top bar.\n",
              path.c_str());
  return 0;
}
