#include "platform/small_files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_files.h"

namespace harnwick {
namespace {

namespace fs = std::filesystem;

// Every kind of thing a path can name is told apart by both the reader and the writer's look,
// and only a regular file within the limit is read.
TEST(SmallFiles, EveryKindIsToldApartAndOnlyARegularFileIsRead) {
  TempDir tmp;
  const fs::path file = tmp.path() / "file";
  write_file(file, "hello");
  ASSERT_EQ(::mkfifo((tmp.path() / "pipe").c_str(), 0600), 0);
  fs::create_directory(tmp.path() / "folder");
  const fs::path socket_path = tmp.path() / "socket";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  fs::create_symlink("file", tmp.path() / "link");

  const std::pair<const char*, FileKind> cases[] = {
      {"file", FileKind::regular}, {"link", FileKind::regular},  {"pipe", FileKind::named_pipe},
      {"folder", FileKind::folder}, {"socket", FileKind::socket}, {"none", FileKind::missing},
  };
  for (const auto& [name, kind] : cases) {
    const SmallFileRead r = read_small_file(tmp.path() / name, 5);
    EXPECT_EQ(r.kind, kind) << name;
    EXPECT_EQ(r.error, kind == FileKind::missing ? ENOENT : 0) << name;
    EXPECT_EQ(r.bytes, kind == FileKind::regular ? "hello" : "") << name;
    const WriteTarget t = write_target(tmp.path() / name);
    EXPECT_EQ(t.kind, kind) << name;
    EXPECT_EQ(t.error, 0) << name;
    EXPECT_EQ(file_kind(tmp.path() / name), kind) << name;
  }
  EXPECT_EQ(read_small_file("/dev/null", 5).kind, FileKind::device);
  EXPECT_EQ(file_kind("/dev/null"), FileKind::device);
  // A link to nothing, and a path that runs through a file, name nothing that can be looked at.
  fs::create_symlink("none", tmp.path() / "dangling");
  EXPECT_EQ(file_kind(tmp.path() / "dangling"), FileKind::missing);
  EXPECT_EQ(file_kind(file / "inside"), FileKind::missing);

  const SmallFileRead over = read_small_file(file, 4);
  EXPECT_EQ(over.kind, FileKind::regular);
  EXPECT_EQ(over.size, 5u);
  EXPECT_EQ(over.bytes, "");
}

TEST(SmallFiles, AddNameNeverReplacesAndTheNewNameKeepsBytesAndMode) {
  TempDir tmp;
  const fs::path file = tmp.path() / "file";
  const fs::path other = tmp.path() / "other";
  write_file(file, "old");
  ::chmod(file.c_str(), 0640);
  write_file(other, "taken");
  EXPECT_EQ(add_name(file, other), EEXIST);
  EXPECT_EQ(read_file(other), "taken");

  const fs::path kept = tmp.path() / "kept";
  ASSERT_EQ(add_name(file, kept), 0);
  ASSERT_EQ(replace_file(file, "new", 0600), 0);
  EXPECT_EQ(read_file(file), "new");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(read_file(kept), "old");
  EXPECT_EQ(mode_of(kept), 0640u);
}

// Where the system refuses the second name (here: a file of root's, to nobody, with
// fs.protected_hardlinks), the new name gets a copy with the file's bytes and mode and the file
// keeps its own name; a name already taken is never replaced, and no temporary file stays behind.
TEST(SmallFiles, AddNameCopiesWhereTheLinkIsRefused) {
  if (const std::string why = why_others_files_cannot_be_linked(); !why.empty()) GTEST_SKIP() << why;
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  const fs::path folder = tmp.path() / "folder";
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), kNobodyId, kNobodyId), 0);
  const fs::path file = folder / "file";
  write_file(file, "old bytes");
  ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
  write_file(folder / "taken", "taken");

  const int status = run_in_child([&] {
    if (!become_nobody()) return 100;
    if (::link(file.c_str(), (folder / "probe").c_str()) == 0 || errno != EPERM) return 101;
    if (add_name(file, folder / "taken") != EEXIST) return 102;
    return add_name(file, folder / "kept");
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(read_file(file), "old bytes");
  EXPECT_EQ(read_file(folder / "kept"), "old bytes");
  EXPECT_EQ(mode_of(folder / "kept"), 0604u);
  EXPECT_EQ(read_file(folder / "taken"), "taken");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"file", "kept", "taken"}));
}

// The inode number of `p`, not following a link.
std::uint64_t inode_of(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

// What find_save_leftovers reports, as "name" or "name (may be old)", by name.
std::vector<std::string> leftovers_seen(const fs::path& file) {
  const SaveLeftovers found = find_save_leftovers(file);
  std::vector<std::string> out;
  if (found.error != 0) out.push_back("error " + std::to_string(found.error));
  for (const SaveLeftover& f : found.files) {
    out.push_back(f.path.filename().string() + (f.may_be_old_file ? " (may be old)" : ""));
  }
  return out;
}

// Only regular files named as a save's temporary or swap file are found. A swap file is the old
// file once it no longer is the file its number names; a temporary file may be an old one that an
// earlier version swapped out only when it is another user's than the saved file's owner (the
// saver, who owns the new file), and that owner is not root (who can always give a file a second
// name, so never swapped): whoever looks, root included.
TEST(SmallFiles, FindSaveLeftoversTellsASavesOwnFilesFromWhatMayBeTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user here";
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  const fs::path folder = tmp.path() / "folder";
  fs::create_directories(folder / ".settings.json.tmp-Folder");
  const fs::path file = folder / "settings.json";
  const auto put = [&](const std::string& name, unsigned owner) {
    write_file(folder / name, name);
    ASSERT_EQ(::chown((folder / name).c_str(), owner, owner), 0);
  };
  put(".settings.json.tmp-r00t00", 0);
  put(".settings.json.tmp-n0b0dy", kNobodyId);
  put(".settings.json.swap-1", kNobodyId);  // no file here has inode number 1
  for (const char* name : {".other.json.tmp-a1B2c3", ".settings.json.tmp-a1_2c3", ".settings.json.swap-",
                           ".settings.json.swap-12a", "settings.json.tmp-a1B2c3"}) {
    put(name, 0);
  }
  fs::create_symlink("settings.json", folder / ".settings.json.tmp-L1nk00");
  write_file(folder / "new", "new");
  const std::string own_swap = ".settings.json.swap-" + std::to_string(inode_of(folder / "new"));
  fs::rename(folder / "new", folder / own_swap);

  struct Case {
    long saved_by;  // the owner of settings.json; -1: there is none
    bool as_nobody;
    std::vector<std::string> seen;
  };
  const std::string old_swap = ".settings.json.swap-1 (may be old)";
  const std::vector<Case> cases = {
      {kNobodyId, false, {old_swap, own_swap, ".settings.json.tmp-n0b0dy", ".settings.json.tmp-r00t00 (may be old)"}},
      {kNobodyId, true, {old_swap, own_swap, ".settings.json.tmp-n0b0dy", ".settings.json.tmp-r00t00 (may be old)"}},
      {0, false, {old_swap, own_swap, ".settings.json.tmp-n0b0dy", ".settings.json.tmp-r00t00"}},
      {0, true, {old_swap, own_swap, ".settings.json.tmp-n0b0dy", ".settings.json.tmp-r00t00"}},
      {-1, false, {old_swap, own_swap, ".settings.json.tmp-n0b0dy", ".settings.json.tmp-r00t00"}},
      {-1, true, {old_swap, own_swap, ".settings.json.tmp-n0b0dy", ".settings.json.tmp-r00t00 (may be old)"}},
  };
  for (const Case& c : cases) {
    fs::remove(file);
    if (c.saved_by >= 0) {
      write_file(file, "{}");
      ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(c.saved_by), static_cast<gid_t>(c.saved_by)), 0);
    }
    if (!c.as_nobody) {
      EXPECT_EQ(leftovers_seen(file), c.seen) << c.saved_by;
      continue;
    }
    // The child says how what it saw differs, by exit status: 0 when it is the same.
    const int status = run_in_child([&] {
      if (!become_nobody()) return 100;
      return leftovers_seen(file) == c.seen ? 0 : 101;
    });
    EXPECT_EQ(status, 0) << c.saved_by << " as nobody";
  }
  EXPECT_TRUE(fs::exists(folder / ".settings.json.tmp-r00t00"));  // looking changes nothing
}

// Moving to a new name never replaces, and removing takes the name away.
TEST(SmallFiles, MoveToNewNameNeverReplacesAndRemoveFileRemoves) {
  TempDir tmp;
  const fs::path a = tmp.path() / "a";
  const fs::path b = tmp.path() / "b";
  write_file(a, "a");
  write_file(b, "b");
  EXPECT_EQ(move_to_new_name(a, b), EEXIST);
  EXPECT_EQ(read_file(b), "b");
  EXPECT_EQ(remove_file(b), 0);
  EXPECT_EQ(move_to_new_name(a, b), 0);
  EXPECT_EQ(read_file(b), "a");
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(remove_file(a), ENOENT);
}

}  // namespace
}  // namespace harnwick
