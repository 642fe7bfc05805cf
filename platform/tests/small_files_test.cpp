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

// A save of ours stopped halfway leaves a temporary file of ours; one of another user's under such a
// name is an old settings file that a save had swapped out and not yet given its kept name, so the
// clean-up leaves it, whoever runs it.
TEST(SmallFiles, RemoveTempFilesRemovesOnlyTheRunningUsersOwnFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user here";
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  const fs::path folder = tmp.path() / "folder";
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), kNobodyId, kNobodyId), 0);
  const fs::path roots = folder / ".settings.json.tmp-r00t00";
  const fs::path nobodys = folder / ".settings.json.tmp-n0b0dy";
  const auto put_both = [&] {
    write_file(roots, "root's");
    write_file(nobodys, "nobody's");
    ASSERT_EQ(::chown(nobodys.c_str(), kNobodyId, kNobodyId), 0);
  };
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    return out;
  };

  put_both();
  const int as_nobody =
      run_in_child([&] { return become_nobody() ? remove_temp_files(folder / "settings.json") : 100; });
  EXPECT_EQ(as_nobody, 0);
  EXPECT_EQ(names(), std::vector<std::string>{roots.filename().string()});
  EXPECT_EQ(read_file(roots), "root's");

  put_both();
  EXPECT_EQ(remove_temp_files(folder / "settings.json"), 0);
  EXPECT_EQ(names(), std::vector<std::string>{nobodys.filename().string()});
  EXPECT_EQ(read_file(nobodys), "nobody's");
}

}  // namespace
}  // namespace harnwick
