// Reading settings.json once at start-up. Loading never fails and never waits: whatever goes
// wrong, the program runs on the default settings with a notice for the operator, and a file it
// could not use is left exactly as it was.
#include <cerrno>

#include "common/utf8.h"
#include "platform/small_files.h"
#include "settings/records.h"
#include "settings/settings_file.h"
#include "settings/settings_reader.h"

namespace harnwick {

namespace fs = std::filesystem;

namespace {

const char kReadNotice[] = "Could not read settings.json: ";

// The defaults stand in for what is at the path; a regular file is marked to be kept by the first
// save, since that save would replace it.
SettingsLoad read_failure(std::string reason, bool regular_file) {
  SettingsLoad result;
  result.notice = kReadNotice + reason;
  if (regular_file) result.unusable = result.notice;
  return result;
}

}  // namespace

SettingsLoad Settings::load(const fs::path& path) {
  SmallFileRead read = read_small_file(path, kSettingsFileLimit);
  if (read.error == ENOENT) {
    SettingsLoad result;
    if (auto saved = result.settings.save(path); !saved) {
      result.notice = "Could not create settings.json: " + saved.error();
    }
    return result;
  }
  const bool regular = read.kind == FileKind::regular;
  if (read.error != 0) return read_failure(os_error_text(read.error), regular);
  if (!regular) return read_failure(not_a_file_text(read.kind), false);
  if (read.size > kSettingsFileLimit) {
    return read_failure("it is too large (" + std::to_string(read.size) + " bytes; at most " +
                            std::to_string(kSettingsFileLimit >> 20) + " MiB are read)",
                        true);
  }
  if (!is_valid_utf8(read.bytes)) return read_failure("stream did not contain valid UTF-8", true);
  auto parsed = read_settings_json(read.bytes);
  if (!parsed) {
    SettingsLoad result;
    result.unusable = "settings.json could not be read (" + parsed.error() + ")";
    result.notice = *result.unusable + ". Using the defaults; the file was not changed.";
    return result;
  }
  SettingsLoad result;
  result.settings = std::move(parsed).value();
  return result;
}

}  // namespace harnwick
