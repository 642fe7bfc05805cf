// The start-up clean-up after saves that were stopped before their end. The only file it removes is
// one that holds nothing but what a save was writing; whatever may be the only copy of the settings
// is moved into place or kept under a name of its own that the notice gives.
#include "settings/save_leftovers.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "common/result.h"
#include "common/utf8.h"
#include "platform/small_files.h"
#include "settings/settings_file.h"
#include "settings/settings_reader.h"

namespace harnwick {

namespace fs = std::filesystem;

namespace {

const std::string kCutSave = "A save of settings.json that was cut short";
const std::string kMissing = "settings.json was missing after a save that was cut short";

std::string path_text(const fs::path& p) { return utf8_lossy(p.native()); }

// Whether `file` holds whole settings: a save renames its new file only once it is complete and on
// the disk, but a stop can come before that.
bool holds_whole_settings(const fs::path& file) {
  const SmallFileRead r = read_small_file(file, kSettingsFileLimit);
  return r.error == 0 && r.kind == FileKind::regular && r.size <= kSettingsFileLimit && is_valid_utf8(r.bytes) &&
         static_cast<bool>(read_settings_json(r.bytes));
}

// Gives `file` the first free name "{name}.kept-{UTC time}" beside it, where {name} is that of
// `saved`, the file the save was for.
Result<fs::path> keep_under_own_name(const fs::path& file, const fs::path& saved,
                                     std::chrono::system_clock::time_point now) {
  const fs::path beside = file.parent_path() / saved.filename();
  for (int n = 1; n <= kMaxKeptNames; ++n) {
    const fs::path kept = kept_file_name(beside, "kept", now, n);
    const int e = move_to_new_name(file, kept);
    if (e == 0) return kept;
    if (e != EEXIST) return Error{os_error_text(e)};
  }
  return Error{os_error_text(EEXIST)};
}

class Notice {
 public:
  void add(std::string sentence) {
    if (!text_.empty()) text_ += ' ';
    text_ += sentence;
  }
  std::optional<std::string> take() {
    if (text_.empty()) return std::nullopt;
    return std::move(text_);
  }

 private:
  std::string text_;
};

// Keeps `file` under a name of its own and says so in a sentence that `lead` begins.
void keep(const fs::path& file, const fs::path& saved, const std::string& lead,
          std::chrono::system_clock::time_point now, Notice& notice) {
  const Result<fs::path> kept = keep_under_own_name(file, saved, now);
  if (kept) {
    notice.add(lead + "; it was kept as " + path_text(kept.value()) + ".");
  } else {
    notice.add(lead + "; it could not be given a name of its own (" + kept.error() + ") and stays as " +
               path_text(file) + ".");
  }
}

}  // namespace

std::optional<std::string> clean_up_cut_saves(const fs::path& path, std::chrono::system_clock::time_point now) {
  Notice notice;
  // Saves write beside the file that links lead to; earlier versions also wrote beside `path`.
  const WriteTarget target = write_target(path);
  std::vector<fs::path> places;
  if (target.error == 0) places.push_back(target.path);
  if (target.error != 0 || target.path != path) places.push_back(path);
  const bool missing = target.error == 0 && target.kind == FileKind::missing;

  for (const fs::path& place : places) {
    const SaveLeftovers found = find_save_leftovers(place);
    std::vector<bool> whole(found.files.size(), false);
    const SaveLeftover* newest = nullptr;
    if (missing && place == target.path) {
      for (std::size_t i = 0; i < found.files.size(); ++i) {
        whole[i] = holds_whole_settings(found.files[i].path);
        if (whole[i] && (newest == nullptr || found.files[i].modified > newest->modified)) newest = &found.files[i];
      }
    }
    if (newest != nullptr) {
      if (const int e = move_to_new_name(newest->path, target.path); e == 0) {
        notice.add(kMissing + "; the whole new file that save had written was put in its place.");
      } else {
        keep(newest->path, place,
             kMissing + ", and the whole new file that save had written could not be put in its place (" +
                 os_error_text(e) + ")",
             now, notice);
      }
    }
    for (std::size_t i = 0; i < found.files.size(); ++i) {
      const SaveLeftover& file = found.files[i];
      if (&file == newest) continue;
      if (whole[i]) {
        keep(file.path, place, kCutSave + " left a further whole settings file", now, notice);
      } else if (file.may_be_old_file) {
        keep(file.path, place, kCutSave + " left a file that may be the only copy of the old settings", now, notice);
      } else if (const int e = remove_file(file.path); e != 0 && e != ENOENT) {
        notice.add(kCutSave + " left a temporary file that could not be removed (" + os_error_text(e) +
                   "); it stays as " + path_text(file.path) + ".");
      }
    }
  }
  return notice.take();
}

}  // namespace harnwick
