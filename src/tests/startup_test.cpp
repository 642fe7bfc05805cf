/*
 * Checks setup_core end to end. A first start writes settings.json under the config directory and
 * registers the Core in the shell's state registry, so get_state reports the settings path.
 * Shutting down through the registry stops the five families in a fixed order. A second test shows
 * how the shell's start notice combines with a notice from loading the settings.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include "app/commands.h"
#include "core_harness.h"
#include "scoped_env.h"

namespace harnwick {
namespace {

TEST(Startup, FirstStartWritesTheSettingsFileAndRegistersTheCore) {
  TempDir dir("startup");
  // Both variables point into the temp dir, so the settings are written there and not in the real
  // profile.
  ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
  ScopedEnv profile("USERPROFILE", (dir.path() / "profile").c_str());
  FakeShell shell;
  auto log = std::make_shared<FamilyLog>();
  auto core = setup_core(shell.services(), recording_deps(log));
  ASSERT_TRUE(core) << core.error();
  const auto path = dir.path() / "com.zav.harnwick" / "settings.json";
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  Dispatcher dispatch = make_dispatcher(offline_context(shell.services(), dir.path()));
  FakeAnswer state = shell.call(dispatch, "get_state");
  EXPECT_NE(state.outcome.text.find(R"("settingsPath":")" + path.string() + "\""), std::string::npos);

  // The start lines are cleared, so only the stop order is compared.
  log->clear();
  shutdown_registered_core(*shell.services().states);
  EXPECT_EQ(log->lines(), (std::vector<std::string>{"stop hotspots", "stop radios", "stop udp", "stop meshcore", "stop ftm400"}));
  shutdown_registered_core(StateRegistry{});  // no Core registered: nothing to do
}

// The shell's notice of the start shows as the warning ahead of the settings' own notice, which
// stays.
TEST(Startup, TheStartNoticeShowsBesideTheSettingsNotice) {
  TempDir dir("startup");
  std::filesystem::create_directories(dir.path() / "com.zav.harnwick");
  // Unparsable settings make the load produce a notice; its text is reused below.
  write_file(dir.path() / "com.zav.harnwick" / "settings.json", "{ not json");
  FakeShell shell;
  ShellServices services = shell.services();
  auto log = std::make_shared<FamilyLog>();
  auto plain = setup_core_in(services, dir.path(), recording_deps(log));
  const auto load_notice = plain->snapshot().warning;
  ASSERT_TRUE(load_notice);
  plain->shutdown();

  services.start_notice = "Another copy could not be ruled out.";
  auto core = setup_core_in(services, dir.path(), recording_deps(log));
  // The start notice comes first, joined to the load notice by one space.
  EXPECT_EQ(core->snapshot().warning, "Another copy could not be ruled out. " + *load_notice);
  core->shutdown();

  // Settings read cleanly: the start's notice alone.
  TempDir clean("startup");
  // An empty config dir gives no load notice, so the start notice stands alone.
  auto alone = setup_core_in(services, clean.path(), recording_deps(log));
  EXPECT_EQ(alone->snapshot().warning, "Another copy could not be ruled out.");
  alone->shutdown();
}

}  // namespace
}  // namespace harnwick
