// Closing the program while a key install started from the page waits for a Pi that never
// answers: the program ends at once with status 0, long before the install's own 45 s deadline,
// and the SSH client it started goes with it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "missing_tool.h"
#include "platform/process.h"
#include "settings/records.h"
#include "test_files.h"

// Last: it brings Xlib, whose macros would clash with the names above.
#include "window_fixture.h"

namespace harnwick {
namespace {

// How long the test waits for the exit: well below the install's 45 s deadline, so an exit that
// waits for the SSH client to reach that deadline fails here.
constexpr auto kPromptExitLimit = 20s;

struct CloseWay {
  const char* name;
  bool by_signal;  // SIGTERM; else the window is closed
};
void PrintTo(const CloseWay& w, std::ostream* os) { *os << w.name; }

class KeyInstallExit : public WindowEndToEnd, public ::testing::WithParamInterface<CloseWay> {};

// What the stand-in `ssh` noted, one line per start: its number, then its arguments.
std::vector<std::pair<pid_t, std::string>> ssh_starts(const fs::path& log) {
  std::vector<std::pair<pid_t, std::string>> out;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const auto space = line.find(' ');
    if (space == std::string::npos) continue;
    out.emplace_back(static_cast<pid_t>(std::stol(line.substr(0, space))), line.substr(space + 1));
  }
  return out;
}

// The install's client: the start with the password-login options.
std::optional<pid_t> install_client(const fs::path& log) {
  for (const auto& [pid, args] : ssh_starts(log)) {
    if (args.find("BatchMode=no") != std::string::npos) return pid;
  }
  return std::nullopt;
}

// A stand-in (it runs as `sleep` once started) with that number is still running.
bool stand_in_running(pid_t pid) {
  auto s = proc_stat(pid);
  return s && (s->name == "sleep" || s->name == "ssh") && s->state != 'Z' && s->state != 'X';
}

const char* const kInstallButton =
    "[...document.querySelectorAll('button')].find(b => b.textContent.trim() === 'Install key')";

TEST_P(KeyInstallExit, TheProgramEndsAtOnceAndTheSshClientWithIt) {
  const CloseWay way = GetParam();
  // An `ssh` that never answers: it notes its number and arguments, then waits for ever.
  const fs::path stand_ins = home_.path() / "bin";
  const fs::path calls = home_.path() / "ssh-calls.log";
  fs::create_directories(stand_ins);
  write_script(stand_ins / "ssh", "#!/bin/sh\necho \"$$ $*\" >> '" + calls.string() + "'\nexec sleep 300\n");

  HotspotConfig shack;
  shack.id = "shack";
  shack.name = "Shack Pi";
  shack.host = "127.0.0.1";
  Settings settings;
  settings.hotspots = {shack};
  ASSERT_TRUE(settings.save(settings_path_in(home_.path() / "config")));
  auto env = user_env();
  // The real key generator (the user has no key yet), the stand-in before the real `ssh`.
  env.push_back("PATH=" + stand_ins.string() + ":" + kSystemPath);
  auto app = start(HARNWICK_PROBE, env);
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");

  // Without a key the hotspot's card offers to install one; the operator types the Pi's password
  // into its dialog and starts the install.
  // Found and clicked in one step: the card is drawn anew with each hotspot update, so a button
  // found in one call may be gone by the next.
  ASSERT_EQ(page.wait_for(std::string("const b = ") + kInstallButton + "; if (!b) return false; b.click(); return true",
                          "true"),
            "true")
      << "the card never offered to install the key";
  ASSERT_EQ(page.wait_for("const i = document.querySelector('input[aria-label=\"Pi password\"]');"
                          "if (!i) return false; i.focus(); i.value = 'raspberry';"
                          "i.dispatchEvent(new Event('input', {bubbles: true})); return true",
                          "true"),
            "true");
  ASSERT_EQ(page.wait_for("const b = document.querySelector('form.dlg-form button[type=submit]');"
                          "if (!b || b.disabled) return false; b.click(); return true",
                          "true"),
            "true");
  ASSERT_EQ(page.wait_for("return document.querySelector('form.dlg-form button[type=submit]')?.textContent"
                          ".startsWith('Installing') === true",
                          "true"),
            "true");

  // The install's SSH client runs and waits.
  std::optional<pid_t> client;
  const auto deadline = Clock::now() + kStartLimit;
  while (!(client = install_client(calls)) && Clock::now() < deadline) std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(client) << "the install never started its SSH client";
  ASSERT_TRUE(stand_in_running(*client)) << "the install's SSH client is not running";

  if (way.by_signal) {
    ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  } else {
    auto window = wait_for_window();
    ASSERT_TRUE(window);
    close_window(*window);
  }
  auto code = wait_exit(*app, kPromptExitLimit);
  if (!code) {
    // The test's own clean-up, so that nothing outlives it; the failure below stands.
    for (const auto& [pid, args] : ssh_starts(calls)) {
      if (stand_in_running(pid)) ::kill(pid, SIGKILL);
    }
    if (!wait_exit(*app)) app->terminate();
    app->wait();
  }
  ASSERT_TRUE(code) << "the program still ran " << kPromptExitLimit.count() << " s after " << way.name
                    << ": it waits for the install's SSH client";
  EXPECT_EQ(*code, 0);
  // Every client the program started (the hotspot's own connection runs the stand-in too) is gone.
  for (const auto& [pid, args] : ssh_starts(calls)) {
    EXPECT_FALSE(stand_in_running(pid)) << "the stand-in ssh " << pid << " (" << args << ") outlived the program";
  }
  EXPECT_TRUE(wait_session_empty(app->pid())) << "a process of the program's session outlived it";
}

INSTANTIATE_TEST_SUITE_P(CloseWays, KeyInstallExit,
                         ::testing::Values(CloseWay{"SIGTERM", true}, CloseWay{"closing the window", false}),
                         [](const ::testing::TestParamInfo<CloseWay>& info) {
                           return std::string(info.param.by_signal ? "Sigterm" : "CloseWindow");
                         });

}  // namespace
}  // namespace harnwick
