/*
 * Tests for env_var, user_config_dir and own_executable_path, each run under environment variables
 * set or removed for one block by ScopedEnv, where a null value leaves the variable unset (as the
 * expectations of the first test show). The config folder tests pin down an order of sources: an
 * absolute XDG_CONFIG_HOME comes first, then HOME plus ".config", then the user database. Every
 * result is absolute and lexically normalised.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "scoped_env.h"

namespace harnwick {
namespace {

TEST(EnvVar, DistinguishesUnsetFromEmpty) {
  {
    ScopedEnv v("HARNWICK_TEST_VAR", "value with = sign");
    EXPECT_EQ(env_var("HARNWICK_TEST_VAR"), "value with = sign");
  }
  {
    ScopedEnv v("HARNWICK_TEST_VAR", "");
    EXPECT_EQ(env_var("HARNWICK_TEST_VAR"), "");
  }
  {
    ScopedEnv v("HARNWICK_TEST_VAR", nullptr);
    EXPECT_EQ(env_var("HARNWICK_TEST_VAR"), std::nullopt);
  }
  // Neither an empty name nor one holding "=" can name a variable, so both are expected to give
  // nullopt.
  EXPECT_EQ(env_var(""), std::nullopt);
  EXPECT_EQ(env_var("A=B"), std::nullopt);
}

TEST(UserConfigDir, PrefersAnAbsoluteXdgConfigHome) {
  // Only lexical normalisation is expected: "/tmp/some/../xdg-config" becomes "/tmp/xdg-config"
  // without touching the disk. HOME is set to show that it goes unused.
  ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/some/../xdg-config");
  ScopedEnv home("HOME", "/home/op");
  auto dir = user_config_dir();
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(dir.value(), std::filesystem::path("/tmp/xdg-config"));
}

TEST(UserConfigDir, FallsBackToHomeForEmptyOrRelativeXdgConfigHome) {
  // The cast makes the list's element type const char*, since a bare nullptr would not deduce
  // alongside the string literals. This lets one loop cover the empty, relative and unset cases.
  for (const char* value : {"", "relative/dir", static_cast<const char*>(nullptr)}) {
    ScopedEnv xdg("XDG_CONFIG_HOME", value);
    ScopedEnv home("HOME", "/home/op");
    auto dir = user_config_dir();
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(dir.value(), std::filesystem::path("/home/op/.config"));
  }
}

TEST(UserConfigDir, RelativeHomeIsMadeAbsolute) {
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home("HOME", "op-home");
  auto dir = user_config_dir();
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_TRUE(dir.value().is_absolute());
  // A relative HOME is joined to the working directory: with a working directory of /w the result
  // is /w/op-home/.config.
  EXPECT_EQ(dir.value(), (std::filesystem::current_path() / "op-home" / ".config").lexically_normal());
}

TEST(UserConfigDir, WithoutHomeUsesTheUserDatabase) {
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home("HOME", nullptr);
  // The account's entry is looked up here so the expectation follows what this machine holds. With
  // no usable home there, the call must fail with text naming the home folder.
  const struct passwd* pw = ::getpwuid(::getuid());
  auto dir = user_config_dir();
  if (pw == nullptr || pw->pw_dir == nullptr || pw->pw_dir[0] == '\0') {
    ASSERT_FALSE(dir);
    EXPECT_NE(dir.error().find("home folder"), std::string::npos);
  } else {
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(dir.value(), (std::filesystem::path(pw->pw_dir) / ".config").lexically_normal());
  }
}

TEST(OwnExecutablePath, NamesThisTestProgram) {
  const auto exe = own_executable_path();
  ASSERT_TRUE(exe.has_value());
  EXPECT_TRUE(exe->is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(*exe));
  // program_invocation_name holds argv[0], which may be relative, so only the file names are
  // compared.
  EXPECT_EQ(exe->filename(), std::filesystem::path(program_invocation_name).filename());
}

}  // namespace
}  // namespace harnwick
