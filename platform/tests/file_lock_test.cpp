#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <utility>

#include "test_files.h"

extern char** environ;

namespace harnwick {
namespace {

namespace fs = std::filesystem;

// Whether a new open of the file gets the lock (and lets it go again at once).
bool lockable(const fs::path& path) {
  auto lock = FileLock::try_lock(path);
  EXPECT_TRUE(lock) << lock.error();
  return lock && lock.value().has_value();
}

TEST(FileLock, HeldUntilItsOwnerLetsGoEvenWhenMoved) {
  TempDir tmp;
  const fs::path path = tmp.path() / "settings.json.lock";
  std::optional<FileLock> held;
  {
    auto first = FileLock::try_lock(path);
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(first.value().has_value());
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_FALSE(lockable(path)) << "a second open of the file got the lock";
    held.emplace(std::move(*first.value()));
  }  // the moved-from lock is gone: the lock must still be held
  EXPECT_FALSE(lockable(path)) << "the lock went with the moved-from object";
  held.reset();
  EXPECT_TRUE(lockable(path)) << "the lock was not let go";
  EXPECT_TRUE(fs::exists(path)) << "the file is kept";
}

TEST(FileLock, AFileThatCannotBeOpenedIsAnError) {
  TempDir tmp;
  fs::create_directory(tmp.path() / "folder");
  write_file(tmp.path() / "file", "x");
  for (const fs::path& path : {tmp.path() / "missing" / "settings.json.lock", tmp.path() / "folder",
                               tmp.path() / "file" / "settings.json.lock"}) {
    auto lock = FileLock::try_lock(path);
    ASSERT_FALSE(lock) << path;
    EXPECT_FALSE(lock.error().empty()) << path;
  }
}

// A child started while the lock is held does not keep it once its starter lets go.
TEST(FileLock, AChildNeverInheritsTheLock) {
  TempDir tmp;
  const fs::path path = tmp.path() / "settings.json.lock";
  auto lock = FileLock::try_lock(path);
  ASSERT_TRUE(lock && lock.value().has_value());

  // Started the plain way: every descriptor not marked close-on-exec goes to the child.
  pid_t child = 0;
  char program[] = "/bin/sleep";
  char seconds[] = "60";
  char* argv[] = {program, seconds, nullptr};
  ASSERT_EQ(::posix_spawn(&child, program, nullptr, nullptr, argv, environ), 0);
  lock.value().reset();
  EXPECT_TRUE(lockable(path)) << "the child kept the lock";
  EXPECT_EQ(::kill(child, 0), 0) << "the child ended before the lock was tried";
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
}

}  // namespace
}  // namespace harnwick
