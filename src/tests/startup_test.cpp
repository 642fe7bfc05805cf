#include "app/startup.h"

#include <gtest/gtest.h>

#include "app/commands.h"
#include "core_harness.h"
#include "scoped_env.h"

namespace harnwick {
namespace {

TEST(Startup, FirstStartWritesTheSettingsFileAndRegistersTheCore) {
  TempDir dir("startup");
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

  log->clear();
  shutdown_registered_core(*shell.services().states);
  EXPECT_EQ(log->lines(), (std::vector<std::string>{"stop hotspots", "stop radios", "stop udp", "stop meshcore", "stop ftm400"}));
  shutdown_registered_core(StateRegistry{});  // no Core registered: nothing to do
}

}  // namespace
}  // namespace harnwick
