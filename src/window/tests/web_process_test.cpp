// WebKit's web process killed under the running program (as the kernel's out-of-memory killer or
// a graphics-driver fault would): the window loads the page again, which draws, ticks and takes
// events as before; a page that keeps dying is replaced by a sentence that says so, and the
// program still ends normally.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "loopback_udp.h"
#include "platform/process.h"
#include "wsjtx_datagram.h"

// Last: it brings Xlib, whose macros would clash with the names above.
#include "window_fixture.h"

namespace harnwick {
namespace {

// Hang guard for the page to be back after its web process died.
constexpr auto kBackLimit = 20s;

std::vector<Descendant> web_processes(pid_t app) {
  std::vector<Descendant> out;
  for (const auto& d : descendants_of(app))
    if (d.name == "WebKitWebProces") out.push_back(d);
  return out;
}

// Kills every web process of the program with SIGKILL and waits until they are gone; false
// when there was none to kill.
bool kill_web_processes(pid_t app) {
  const auto victims = web_processes(app);
  for (const auto& d : victims) ::kill(d.pid, SIGKILL);
  for (const auto& d : victims) {
    const auto deadline = Clock::now() + kExitLimit;
    while (still_running(d) && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(still_running(d)) << d.pid << " outlived SIGKILL";
  }
  return !victims.empty();
}

// Evaluates `body` until it returns `expected` or `limit` passes; the last answer.
std::string wait_for_within(PageChannel& page, const std::string& body, const std::string& expected,
                            std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string got;
  while (Clock::now() < deadline) {
    got = page.eval(body);
    if (got == expected) return got;
    std::this_thread::sleep_for(250ms);
  }
  return got;
}

// A document of its own that has drawn the dashboard: the marker set in the one before is gone.
const std::string kNewDashboardUp =
    "return window.__killed === undefined && document.body.innerText.includes('build 0.0.24')";
constexpr const char* kClock = "return document.querySelector('[data-testid=utc-time]')?.innerText ?? null";

std::string decode(int i, const std::string& message) {
  return wsjtx_decode("WSJT-X", true, 43200000 + 15000 * std::uint32_t(i), -10, 0.1, 300 + std::uint32_t(i), "~",
                      message);
}

TEST_F(WindowEndToEnd, AKilledWebProcessIsReplacedAndThePageTicksAndTakesEventsAgain) {
  auto app = start(HARNWICK_PROBE, user_env());
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
  const std::string home = page.eval("return location.href");
  const std::uint16_t port = free_udp_port();
  ASSERT_EQ(page.eval("await window.__harnwick.invoke('save_udp', {host: '127.0.0.1', port: " + std::to_string(port) +
                      "}); return true"),
            "true");
  ASSERT_EQ(page.wait_for("return (await window.__harnwick.invoke('get_state', {})).udp.link", "\"online\""),
            "\"online\"");

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    ASSERT_EQ(page.eval("window.__killed = true; return true"), "true");
    // The page's thread kept busy (this script never returns) while decodes arrive: the events
    // sent to the page then are most likely still unanswered when its process dies.
    ASSERT_TRUE(app->write_stdin("busy for (;;) {}\n"));
    for (int i = 0; i < 20; ++i) {
      send_loopback(port, decode(i, "CQ K1ABC FN42 " + std::to_string(i)));
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(kill_web_processes(app->pid())) << "no web process to kill";

    // Back: a new document at the start address, drawn with its first state.
    ASSERT_EQ(wait_for_within(page, kNewDashboardUp, "true", kBackLimit), "true") << "the page did not come back";
    EXPECT_EQ(page.eval("return location.href"), home);
    // The bridge answers the new page's commands.
    EXPECT_EQ(page.eval("return (await window.__harnwick.invoke('get_state', {})).version"), "\"0.0.24\"");

    // Its clock runs.
    const std::string shown = page.wait_for_value(kClock);
    EXPECT_NE(page.wait_for_value("const t = " + std::string(kClock) + "; return t === " + shown + " ? null : t"),
              "null")
        << "the clock stays at " << shown;

    // Events reach the new page: a listener registered through the bridge hears a decode sent
    // now, and the decodes tile shows it.
    ASSERT_EQ(page.eval("window.__heard = [];"
                        "await window.__harnwick.listen('udp-update', e => {"
                        "  for (const d of e.payload.decodes ?? []) window.__heard.push(d.message) });"
                        "return true"),
              "true");
    const std::string message = "CQ G4XYZ IO91 R" + std::to_string(round);
    std::string heard;
    const auto deadline = Clock::now() + kStartLimit;
    while (Clock::now() < deadline && heard != "true") {
      send_loopback(port, decode(100 + round, message));
      std::this_thread::sleep_for(200ms);
      heard = page.eval("return window.__heard.includes('" + message + "')");
    }
    ASSERT_EQ(heard, "true") << "no udp-update reached the new page";
    EXPECT_EQ(page.wait_for("const r = document.querySelector('[aria-label=\"UDP decodes\"] tbody tr');"
                            "return r ? r.innerText.includes('" + message + "') : false",
                            "true"),
              "true");
  }
  close_and_expect_exit(*app);
  EXPECT_TRUE(wait_session_empty(app->pid())) << "a process of the program outlived it";
}

TEST_F(WindowEndToEnd, APageThatDiesThreeTimesInAMinuteGivesWayToASentence) {
  auto app = start(HARNWICK_PROBE, user_env());
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
  for (int kill = 1; kill <= 2; ++kill) {
    ASSERT_EQ(page.eval("window.__killed = true; return true"), "true");
    ASSERT_TRUE(kill_web_processes(app->pid())) << "no web process to kill";
    ASSERT_EQ(wait_for_within(page, kNewDashboardUp, "true", kBackLimit), "true")
        << "the page did not come back after kill " << kill;
  }
  ASSERT_TRUE(kill_web_processes(app->pid())) << "no web process to kill";

  const std::string sentence =
      "[\"The dashboard's page stopped three times in a minute (it crashed), so Harnwick stopped reloading it. "
      "Close Harnwick and start it again.\"]";
  EXPECT_EQ(wait_for_within(page, "@labels", sentence, kBackLimit), sentence);
  // Nothing is loaded to show it: no web process runs.
  EXPECT_TRUE(web_processes(app->pid()).empty());

  close_and_expect_exit(*app);
  EXPECT_TRUE(wait_session_empty(app->pid())) << "a process of the program outlived it";
}

}  // namespace
}  // namespace harnwick
