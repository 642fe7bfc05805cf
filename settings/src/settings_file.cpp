// Writing settings.json and the defaults that go with it. The file holds the QRZ password in
// plain text (its format requires that), so it is created readable by its owner only, and any
// folder made for it likewise. A file that could not be used is kept beside it before the first
// save replaces it.
#include "settings/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "common/text.h"
#include "common/utf8.h"
#include "platform/paths.h"
#include "settings/settings_writer.h"

namespace harnwick {

namespace fs = std::filesystem;

namespace {

// settings.json holds the QRZ password: readable and writable by its owner only.
constexpr unsigned kSettingsFileMode = 0600;

}  // namespace

std::string os_error_text(int error_number) {
  return std::system_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

fs::path default_key_path() {
  std::optional<std::string> base = env_var("USERPROFILE");
  if (!base) base = env_var("HOME");
  fs::path key = base ? fs::path(*base) : fs::path(".");
  key /= ".ssh";
  key /= "zav_harnwick";
  return key;
}

std::string default_hotspot_user() { return std::string(kDefaultHotspotUser); }

fs::path effective_key_path(const std::optional<std::string>& key_path) {
  if (key_path) {
    const std::string_view trimmed = trim(*key_path);
    if (!trimmed.empty()) return fs::path(std::string(trimmed));
  }
  return default_key_path();
}

Settings Settings::clone() const { return *this; }

std::string not_a_file_text(FileKind kind) {
  switch (kind) {
    case FileKind::folder:
      return os_error_text(EISDIR);
    case FileKind::named_pipe:
      return "it is a named pipe, not a regular file";
    case FileKind::device:
      return "it is a device, not a regular file";
    case FileKind::socket:
      return "it is a socket, not a regular file";
    default:
      return "it is not a regular file";
  }
}

Status Settings::save(const fs::path& path) const {
  if (int e = make_folders(path.parent_path(), 0700); e != 0) return Error{os_error_text(e)};

  // A settings.json that is a link to a file (an operator who keeps the file elsewhere) stays a
  // link: the new text replaces the file it points to, or creates it where it points to nothing.
  // A link to anything else, or something else in the file's place, is left alone.
  const WriteTarget target = write_target(path);
  if (target.error != 0) return Error{os_error_text(target.error)};
  if (target.kind != FileKind::regular && target.kind != FileKind::missing) {
    return Error{not_a_file_text(target.kind)};
  }

  // The new text goes to a temporary file beside the old one, reaches the disk, and then takes
  // the old file's place in one step: a failure at any point leaves the old file whole.
  if (int e = replace_file(target.path, settings_json_text(*this), kSettingsFileMode); e != 0) {
    return Error{os_error_text(e)};
  }
  return ok_status();
}

namespace {

// "20261214T181028Z": the UTC time in a form that is also a valid file name on Windows.
std::string utc_stamp(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto secs = floor<seconds>(now);
  const auto day = floor<days>(secs);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{secs - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return buf;
}

}  // namespace

fs::path kept_file_name(const fs::path& file, std::string_view kind, std::chrono::system_clock::time_point now, int n) {
  std::string name = file.filename().string();
  name += '.';
  name += kind;
  name += '-';
  name += utc_stamp(now);
  if (n > 1) {
    name += '-';  // appended, not `"-" + text`: GCC 12 at -O3 stops that with -Werror=restrict
    name += std::to_string(n);
  }
  return file.parent_path() / name;
}

Result<std::optional<KeptSettingsFile>> keep_unusable_settings_file(const fs::path& path, const Settings& next,
                                                                    std::chrono::system_clock::time_point now) {
  const WriteTarget target = write_target(path);
  if (target.error != 0 || target.kind != FileKind::regular) return std::optional<KeptSettingsFile>();
  for (int n = 1; n <= kMaxKeptNames; ++n) {
    const fs::path kept = kept_file_name(target.path, "unreadable", now, n);
    const int e = add_name(target.path, kept);
    if (e == 0) return std::optional<KeptSettingsFile>(KeptSettingsFile{kept, false});
    if (e == ENOENT) return std::optional<KeptSettingsFile>();  // gone since it was looked at
    if (e == EEXIST) continue;
    // Neither a second name nor a copy: most often a file of root's, readable by root only, that a
    // run with sudo left in the user's own folder. The new settings are swapped in for it in one
    // step and it then moves to the kept name, so settings.json is never missing.
    const int swapped = replace_file_keeping_old(target.path, settings_json_text(next), kSettingsFileMode, kept);
    if (swapped == 0) return std::optional<KeptSettingsFile>(KeptSettingsFile{kept, true});
    if (swapped == ENOENT) return std::optional<KeptSettingsFile>();
    if (swapped != EEXIST) return Error{"the old file could not be kept: " + os_error_text(swapped)};
  }
  return Error{"the old file could not be kept: " + os_error_text(EEXIST)};
}

std::string kept_file_notice(std::string_view unusable, const fs::path& kept) {
  std::string out(unusable);
  out += ". Using the defaults; the old file was kept as ";
  out += utf8_lossy(kept.native());
  out += '.';
  return out;
}

}  // namespace harnwick
