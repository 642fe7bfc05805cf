/*
 * Checks that make_own_folder creates a folder with owner-only permissions and accepts it again
 * when it already exists. It also checks that each kind of unsuitable path fails with its own
 * exact reason text.
 */
#include "platform/own_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_files.h"

namespace harnwick {
namespace {

namespace fs = std::filesystem;

// Only a folder that the user alone can change is taken; anything else says why not.
TEST(OwnFolder, OnlyAFolderOfTheUsersOwnIsTaken) {
  TempDir dir("own-folder");
  const fs::path made = dir.path() / "made";
  ASSERT_TRUE(make_own_folder(made));
  struct stat st{};
  ASSERT_EQ(::lstat(made.c_str(), &st), 0);
  // Masking drops the file-type bits so only permissions compare; 0700 means read, write and enter
  // for the owner alone.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(make_own_folder(made)) << "a folder already there is no fault";

  // Each case builds its obstacle at the path, then expects one exact error text.
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a file", [](const fs::path& p) { write_file(p, ""); }, "it is not a folder"},
      {"a link to a folder", [&](const fs::path& p) { fs::create_directory_symlink(made, p); }, "it is not a folder"},
      {"writable by the group", [](const fs::path& p) { fs::create_directory(p); ::chmod(p.c_str(), 0770); },
       "others may change it"},
      {"writable by all", [](const fs::path& p) { fs::create_directory(p); ::chmod(p.c_str(), 0777); },
       "others may change it"},
      {"another user's", [](const fs::path& p) { fs::create_directory(p); ASSERT_EQ(::chown(p.c_str(), ::geteuid() + 1, ::getegid()), 0); },
       "it belongs to another user"},
      {"in a missing folder", [](const fs::path&) {}, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The missing-folder case needs a parent that does not exist, so its path goes one level
    // deeper than the others.
    const fs::path p = c.name == "in a missing folder" ? dir.path() / "missing" / "x" : dir.path() / c.name;
    if (c.name == "another user's" && ::geteuid() != 0) continue;  // only root can give a folder away
    c.make(p);
    auto taken = make_own_folder(p);
    ASSERT_FALSE(taken);
    // Most cases expect fixed wording; the missing-folder case expects the system's own text.
    EXPECT_EQ(taken.error(), c.error);
  }
}

}  // namespace
}  // namespace harnwick
