#include "platform/small_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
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

// The names of the files a save leaves beside `path` while it runs: ".{name}.tmp-" and six letters
// or digits (a temporary file, from mkostemp, which puts them in place of the X's), and
// ".{name}.swap-" and a number (the new file that replace_file_keeping_old swaps with the old one:
// the number is the new file's own inode number, so that the swap file tells by itself whether it
// still is the new file). Built by appending: GCC 12 at -O3 takes `"." + name` for an overlapping
// copy and stops the release build (-Werror=restrict).
std::string leftover_prefix(const fs::path& path, std::string_view kind) {
  std::string prefix = ".";
  prefix += path.filename().string();
  prefix += kind;
  return prefix;
}
std::string temp_prefix(const fs::path& path) { return leftover_prefix(path, ".tmp-"); }
std::string swap_prefix(const fs::path& path) { return leftover_prefix(path, ".swap-"); }
constexpr std::size_t kTempSuffixLength = 6;

bool is_temp_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kTempSuffixLength || !name.starts_with(prefix)) return false;
  for (const char c : name.substr(prefix.size())) {
    const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit) return false;
  }
  return true;
}

// The inode number a swap file's name gives; none when `name` is no swap file's name.
std::optional<std::uint64_t> swap_name_number(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size());
  if (digits.empty() || digits.size() > 20) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

// Creates a new, empty temporary file beside `path`, readable and writable by its owner only, and
// sets `temp` to its name. Returns the open descriptor, or -1 with errno set.
int create_temp_file(const fs::path& path, std::string& temp) {
  const fs::path folder = path.parent_path();
  const std::string pattern =
      ((folder.empty() ? fs::path(".") : folder) / (temp_prefix(path) + std::string(kTempSuffixLength, 'X'))).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) temp.assign(name.data());
  return fd;
}

// Writes `bytes` with `mode` to a new temporary file beside `path`, makes it durable and sets `temp`
// to its name and, when asked, `inode` to its inode number. A failure removes the file. Returns 0
// or the error number.
int write_temp_file(const fs::path& path, std::string_view bytes, unsigned mode, std::string& temp,
                    std::uint64_t* inode = nullptr) {
  const int fd = create_temp_file(path, temp);
  if (fd < 0) return errno;
  int e = 0;
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) e = errno;
  if (e == 0) e = write_all(fd, bytes);
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  if (e == 0 && inode != nullptr) {
    struct stat st;
    if (::fstat(fd, &st) != 0) e = errno;
    else *inode = static_cast<std::uint64_t>(st.st_ino);
  }
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e != 0) ::unlink(temp.c_str());
  return e;
}

// Copies what is left of `in` to `out`. Returns 0 or the error number.
int copy_bytes(int in, int out) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (int e = write_all(out, std::string_view(buf, static_cast<std::size_t>(n))); e != 0) return e;
  }
}

// Moves `from` to the new name `to`, never replacing anything there. Where the file system cannot
// refuse to replace in the move itself, `to` is first taken by an empty file of our own.
int move_without_replacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  const int e = errno;
  ::unlink(to.c_str());
  return e;
}

// Writes a copy of the regular file `from` (its bytes, and its mode where the file system keeps
// one) to the new name `to` in the same folder. The copy reaches the disk under a temporary name
// first, so `to` never names a partial copy, and `from` is left as it is.
int copy_to_new_name(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  int e = ::fstat(in, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
  std::string temp;
  const int out = e == 0 ? create_temp_file(from, temp) : -1;
  if (e == 0 && out < 0) e = errno;
  if (out >= 0) {
    (void)::fchmod(out, st.st_mode & 0777);  // a file system without modes keeps the temporary file's
    e = copy_bytes(in, out);
    if (e == 0 && ::fsync(out) != 0) e = errno;
    if (::close(out) != 0 && e == 0) e = errno;
    if (e == 0) e = move_without_replacing(temp, to);
    if (e != 0) ::unlink(temp.c_str());
  }
  ::close(in);
  if (e == 0) sync_folder(to.parent_path());
  return e;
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
  std::string temp;
  if (int e = write_temp_file(path, bytes, mode, temp); e != 0) return e;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    return e;
  }
  sync_folder(path.parent_path());
  return 0;
}

int replace_file_keeping_old(const fs::path& path, std::string_view bytes, unsigned mode, const fs::path& keep_as) {
  // A kept name that is taken, or cannot be used at all, is found before anything is written.
  struct stat st;
  if (::lstat(keep_as.c_str(), &st) == 0) return EEXIST;
  if (errno != ENOENT) return errno;

  // The new file reaches the disk under a temporary name, then takes the swap file's name, which
  // holds its own inode number: a stop before the swap leaves a file there that is still the one
  // the name says (the save's own new file), a stop after it leaves the old file under that name,
  // and find_save_leftovers tells the two apart whoever runs it.
  std::string temp;
  std::uint64_t inode = 0;
  if (int e = write_temp_file(path, bytes, mode, temp, &inode); e != 0) return e;
  const fs::path swap = path.parent_path() / (swap_prefix(path) + std::to_string(inode));
  if (int e = move_without_replacing(temp, swap); e != 0) {
    ::unlink(temp.c_str());
    return e;
  }
  if (::renameat2(AT_FDCWD, swap.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
    int e = errno;
    if (e != EINVAL && e != ENOSYS && e != EOPNOTSUPP) {
      ::unlink(swap.c_str());
      return e;
    }
    // Only as a last resort, on a file system that cannot swap two names: the old file moves to its
    // kept name first, so a stop before the new file is moved in leaves no file at `path`, and the
    // whole new file under the swap name for the next start to move in.
    e = move_without_replacing(path, keep_as);
    if (e == 0 && ::rename(swap.c_str(), path.c_str()) != 0) {
      e = errno;
      (void)move_without_replacing(keep_as, path);
    }
    if (e != 0) {
      ::unlink(swap.c_str());
      return e;
    }
    sync_folder(path.parent_path());
    return 0;
  }

  // `path` holds the new file now, and the swap name the old one.
  if (int e = move_without_replacing(swap, keep_as); e != 0) {
    // The old file goes back to `path`; the new one then goes with the swap name.
    if (::renameat2(AT_FDCWD, swap.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) ::unlink(swap.c_str());
    return e;
  }
  sync_folder(path.parent_path());
  return 0;
}

int add_name(const fs::path& from, const fs::path& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return 0;
  const int e = errno;
  // EEXIST, the faults of the names themselves and a full or read-only disk stand. A second name
  // refused for this file or on this file system (EPERM, EXDEV, EOPNOTSUPP, EMLINK ...) becomes a
  // copy: moving the file instead would leave no file at `from` until it is replaced.
  if (e == EEXIST || e == ENOENT || e == ENOTDIR || e == EACCES || e == EROFS || e == ENOSPC || e == EDQUOT ||
      e == ENAMETOOLONG || e == ELOOP) {
    return e;
  }
  return copy_to_new_name(from, to);
}

int move_to_new_name(const fs::path& from, const fs::path& to) {
  if (int e = move_without_replacing(from, to); e != 0) return e;
  sync_folder(to.parent_path());
  return 0;
}

int remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) return errno;
  sync_folder(path.parent_path());
  return 0;
}

SaveLeftovers find_save_leftovers(const fs::path& path) {
  SaveLeftovers out;
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  // The owner of the file saves replace, links followed: the user who saved it last.
  struct stat st;
  const bool replaced_there = ::stat(path.c_str(), &st) == 0;
  const uid_t saver = replaced_there ? st.st_uid : ::geteuid();

  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    out.error = errno;
    return out;
  }
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    out.error = errno;
    ::close(dir_fd);
    return out;
  }
  const std::string temp = temp_prefix(path);
  const std::string swap = swap_prefix(path);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      out.error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    const std::optional<std::uint64_t> number = swap_name_number(name, swap);
    if (!number && !is_temp_name(name, temp)) continue;
    // Looked at without following a link: links, folders and the like are never a save's.
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    SaveLeftover found;
    found.path = folder / entry->d_name;
    const auto since_epoch = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    found.modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
    if (number) {
      // Still the file the save wrote, or (a different file) the old one swapped out for it.
      found.may_be_old_file = *number != static_cast<std::uint64_t>(st.st_ino);
    } else {
      // Every save writes its temporary file as the user who saves; only a save that could not give
      // the old file a second name, so never the file's owner nor root, ever swapped an old file
      // out under a temporary name (as earlier versions did). Such a file is another user's than
      // the saver's, who owns the file saved since.
      found.may_be_old_file = st.st_uid != saver && saver != 0;
    }
    out.files.push_back(std::move(found));
  }
  ::closedir(dir);
  std::sort(out.files.begin(), out.files.end(),
            [](const SaveLeftover& a, const SaveLeftover& b) { return a.path < b.path; });
  return out;
}

}  // namespace harnwick
