#include "shell-gtk/single_instance.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
}  // namespace harnwick
