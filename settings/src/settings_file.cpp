// Writing settings.json and the defaults that go with it. The file holds the QRZ password in
// plain text (its format requires that), so it is created readable by its owner only, and any
// folder made for it likewise.
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "common/text.h"
#include "platform/paths.h"
#include "settings/settings_writer.h"

namespace harnwick {

namespace fs = std::filesystem;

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

namespace {

// Creates `dir` and every missing folder above it, each new one with mode 0700. Returns 0 or
// the error number.
int make_folders(const fs::path& dir) {
  if (dir.empty()) return 0;
  if (::mkdir(dir.c_str(), 0700) == 0) return 0;
  int e = errno;
  if (e == ENOENT) {
    const fs::path parent = dir.parent_path();
    if (parent.empty() || parent == dir) return e;
    if (int pe = make_folders(parent); pe != 0) return pe;
    if (::mkdir(dir.c_str(), 0700) == 0) return 0;
    e = errno;
  }
  if (e == EEXIST) {
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  }
  return e;
}

int write_all(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Makes the rename itself durable; a failure here changes nothing that was already written.
void sync_folder(const fs::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

Status Settings::save(const fs::path& path) const {
  const fs::path folder = path.parent_path();
  if (int e = make_folders(folder); e != 0) return Error{os_error_text(e)};

  const std::string text = settings_json_text(*this);

  // A settings.json that is a symbolic link to an existing file (an operator who keeps the file
  // elsewhere) stays a link: the new text replaces the content of the file it points to.
  fs::path target = path;
  std::error_code link_ec;
  if (fs::is_symlink(fs::symlink_status(path, link_ec))) {
    fs::path resolved = fs::canonical(path, link_ec);
    if (!link_ec) target = std::move(resolved);
  }
  const fs::path target_folder = target.parent_path();

  // The new text goes to a temporary file beside the old one, reaches the disk, and then takes
  // the old file's place in one step: a failure at any point leaves the old file whole.
  std::string leaf = target.filename().string();
  leaf.insert(leaf.begin(), '.');
  leaf.append(".tmp-XXXXXX");
  std::string temp = ((target_folder.empty() ? fs::path(".") : target_folder) / leaf).string();
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Error{os_error_text(errno)};
  temp.assign(name.data());

  int e = 0;
  if (::fchmod(fd, 0600) != 0) e = errno;
  if (e == 0) e = write_all(fd, text);
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e == 0 && ::rename(temp.c_str(), target.c_str()) != 0) e = errno;
  if (e != 0) {
    ::unlink(temp.c_str());
    return Error{os_error_text(e)};
  }
  sync_folder(target_folder);
  return ok_status();
}

}  // namespace harnwick
