#include "shell-gtk/single_instance.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace harnwick {
namespace {

namespace fs = std::filesystem;

// Every settings path gives a name GLib takes as an application identifier, under the program's
// own identifier, the same each time and different for every other path.
TEST(SingleInstanceName, EachSettingsFileHasAValidNameOfItsOwn) {
  const fs::path paths[] = {
      "/root/.config/com.zav.harnwick/settings.json",
      "/home/op/.config/com.zav.harnwick/settings.json",
      "/home/op/.config/com.zav.harnwick/settings.json/",
      "/tmp/a b/ünïcode \n/com.zav.harnwick/settings.json",
      "/" + std::string(4000, 'x') + "/settings.json",
      "",
  };
  std::set<std::string> names;
  for (const auto& path : paths) {
    const std::string name = instance_bus_name("com.zav.harnwick", path);
    EXPECT_TRUE(g_application_id_is_valid(name.c_str())) << name;
    EXPECT_EQ(name.rfind("com.zav.harnwick.", 0), 0u) << name;
    EXPECT_EQ(instance_bus_name("com.zav.harnwick", path), name);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), std::size(paths));
  EXPECT_EQ(instance_lock_path("/home/op/.config/com.zav.harnwick/settings.json"),
            fs::path("/home/op/.config/com.zav.harnwick/settings.json.lock"));
}

// Every way to the same settings file has one identity (so one bus name and one pair of locks):
// linked folders, a linked file (the file a save writes), a link to a file not there yet, "..".
TEST(SingleInstanceName, EveryWayToTheSameFileHasOneIdentity) {
  char base[] = "/tmp/harnwick-identity-XXXXXX";
  ASSERT_NE(::mkdtemp(base), nullptr);
  const fs::path dir = fs::canonical(base);
  fs::create_directories(dir / "real" / "com.zav.harnwick");
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "real", dir / "linked");
  const fs::path file = dir / "real" / "com.zav.harnwick" / "settings.json";

  // Not there yet: the same name every time.
  EXPECT_EQ(instance_identity(file), file);
  EXPECT_EQ(instance_identity(dir / "linked" / "com.zav.harnwick" / "settings.json"), file);
  EXPECT_EQ(instance_identity(dir / "elsewhere" / ".." / "real" / "com.zav.harnwick" / "settings.json"), file);
  { std::ofstream(file) << "{}"; }
  EXPECT_EQ(instance_identity(dir / "linked" / "com.zav.harnwick" / "settings.json"), file);

  // A settings file that is a link: the identity is its target's, also while that is missing.
  const fs::path target = dir / "elsewhere" / "kept.json";
  fs::create_directories(dir / "other" / "com.zav.harnwick");
  const fs::path link = dir / "other" / "com.zav.harnwick" / "settings.json";
  fs::create_symlink("../../linked/../elsewhere/kept.json", link);
  EXPECT_EQ(instance_identity(link), target);
  { std::ofstream(target) << "{}"; }
  EXPECT_EQ(instance_identity(link), target);
  EXPECT_NE(instance_bus_name("com.zav.harnwick", instance_identity(link)),
            instance_bus_name("com.zav.harnwick", instance_identity(file)));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace harnwick
