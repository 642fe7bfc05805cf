#include "platform/small_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/descriptor_io.h"

namespace harnwick {

namespace fs = std::filesystem;

namespace {

// The most links followed in a row, as the system itself allows.
constexpr int kMaxLinks = 40;

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::folder;
  if (S_ISFIFO(mode)) return FileKind::named_pipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
  if (S_ISSOCK(mode)) return FileKind::socket;
  return FileKind::other;
}

// Makes a rename in `dir` durable; a failure here changes nothing that was already written.
void sync_folder(const fs::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Reads what is left of the open file, stopping once it holds more than `limit` bytes.
int read_up_to(int fd, std::uint64_t limit, std::string& bytes) {
  char buf[65536];
  while (bytes.size() <= limit) {
    const std::uint64_t room = limit + 1 - bytes.size();
    const ssize_t n = ::read(fd, buf, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, room)));
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

FileKind file_kind(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return FileKind::missing;
  return kind_of(st.st_mode);
}

SmallFileRead read_small_file(const fs::path& path, std::uint64_t limit) {
  SmallFileRead r;
  struct stat st;
  // Looking first means that a named pipe or a device is never opened at all.
  if (::stat(path.c_str(), &st) != 0) {
    r.error = errno;
    return r;
  }
  r.kind = kind_of(st.st_mode);
  r.size = static_cast<std::uint64_t>(st.st_size);
  if (r.kind != FileKind::regular || r.size > limit) return r;

  // Without waiting, and looked at again once open: the name may have been given to something
  // else in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    r.error = errno;
    return r;
  }
  if (::fstat(fd, &st) != 0) {
    r.error = errno;
  } else {
    r.kind = kind_of(st.st_mode);
    r.size = static_cast<std::uint64_t>(st.st_size);
    if (r.kind == FileKind::regular && r.size <= limit) {
      r.bytes.reserve(static_cast<std::size_t>(r.size));
      r.error = read_up_to(fd, limit, r.bytes);
      if (r.bytes.size() > limit) r.size = r.bytes.size();  // it grew while being read
    }
  }
  ::close(fd);
  if (r.error != 0 || r.kind != FileKind::regular || r.size > limit) r.bytes.clear();
  return r;
}

WriteTarget write_target(const fs::path& path) {
  WriteTarget t;
  t.path = path;
  for (int links = 0;; ++links) {
    struct stat st;
    if (::lstat(t.path.c_str(), &st) != 0) {
      if (errno != ENOENT) t.error = errno;
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      t.kind = kind_of(st.st_mode);
      break;
    }
    if (links == kMaxLinks) {
      t.error = ELOOP;
      return t;
    }
    std::error_code ec;
    const fs::path next = fs::read_symlink(t.path, ec);
    if (ec) {
      t.error = ec.value();
      return t;
    }
    t.path = next.is_absolute() ? next : t.path.parent_path() / next;
  }
  // A followed link's target is named by its real folder, not by the route through the links.
  if (t.path != path) {
    std::error_code ec;
    fs::path folder = fs::canonical(t.path.parent_path().empty() ? fs::path(".") : t.path.parent_path(), ec);
    if (!ec) t.path = folder / t.path.filename();
  }
  return t;
}

int make_folders(const fs::path& dir, unsigned mode) {
  if (dir.empty()) return 0;
  if (::mkdir(dir.c_str(), static_cast<mode_t>(mode)) == 0) return 0;
  int e = errno;
  if (e == ENOENT) {
    const fs::path parent = dir.parent_path();
    if (parent.empty() || parent == dir) return e;
    if (int pe = make_folders(parent, mode); pe != 0) return pe;
    if (::mkdir(dir.c_str(), static_cast<mode_t>(mode)) == 0) return 0;
    e = errno;
  }
  if (e == EEXIST) {
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  }
  return e;
}

int replace_file(const fs::path& path, std::string_view bytes, unsigned mode) {
  const fs::path folder = path.parent_path();
  std::string leaf = path.filename().string();
  leaf.insert(leaf.begin(), '.');
  leaf.append(".tmp-XXXXXX");
  std::string temp = ((folder.empty() ? fs::path(".") : folder) / leaf).string();
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  temp.assign(name.data());

  int e = 0;
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) e = errno;
  if (e == 0) e = write_all(fd, bytes);
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e == 0 && ::rename(temp.c_str(), path.c_str()) != 0) e = errno;
  if (e != 0) {
    ::unlink(temp.c_str());
    return e;
  }
  sync_folder(folder);
  return 0;
}

int add_name(const fs::path& from, const fs::path& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return 0;
  const int e = errno;
  // EEXIST and the faults of the names themselves stand; a file system without a second name for
  // a file (EPERM, EOPNOTSUPP, EMLINK ...) may still move it without replacing anything.
  if (e == EEXIST || e == ENOENT || e == ENOTDIR || e == EACCES || e == EROFS || e == ENOSPC) return e;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int moved = errno;
  return (moved == EINVAL || moved == ENOSYS) ? e : moved;
}

}  // namespace harnwick
