// The real program with real WebKitGTK on a virtual X server of the test's own, in a network
// namespace with only loopback: the window, the page, the command bridge, closing, local storage
// across runs, the password-helper mode and a fatal set-up, a hotspot over a fake Pi, a burst of
// decodes that must leave the page showing the newest, a stop by signal, a file dropped on the
// window, and a restart that must draw the look chosen before it. Clicks, drags and drops use the
// real pointer (the X server's test extension), not events made by script.
//
// `harnwick` is the program as shipped; `harnwick_probe` is the same program with a test-only
// channel on its standard input that runs script in the page (see tests/probe/page_probe.h).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "fake_pi.h"
#include "fake_pi_hotspot.h"
#include "loopback_udp.h"
#include "missing_tool.h"
#include "platform/process.h"
#include "settings/records.h"
#include "test_files.h"
#include "wsjtx_datagram.h"

// Last: it brings Xlib, whose macros would clash with the names above.
#include <X11/Xatom.h>

#include "window_fixture.h"

namespace harnwick {
namespace {

// The tests' X server keeps running as it is when its last client leaves: a server that resets
// then refuses the clients that connect meanwhile ("cannot open display"), and every test and
// program here comes and goes as a client. A reset empties the server's atoms and the root
// window's properties, so a mark left there by a client that was the only one shows it.
TEST_F(WindowEndToEnd, TheXServerKeepsItsStateWhenItsLastClientLeaves) {
  const Atom mark = XInternAtom(dpy_, "HARNWICK_TEST_MARK", False);
  const unsigned char value[] = "kept";
  XChangeProperty(dpy_, DefaultRootWindow(dpy_), mark, XA_STRING, 8, PropModeReplace, value, 4);
  XSync(dpy_, False);
  for (int round = 0; round < 5; ++round) {
    XCloseDisplay(dpy_);  // the only client: with a reset, the server resets now
    dpy_ = XOpenDisplay(g_display->name.c_str());
    ASSERT_NE(dpy_, nullptr) << "round " << round << ": the display could not be opened again";
    const Atom again = XInternAtom(dpy_, "HARNWICK_TEST_MARK", True);
    ASSERT_EQ(again, mark) << "round " << round << ": the server forgot its atoms (it was reset)";
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), again, 0, 16, False, XA_STRING, &type, &format,
                                 &items, &after, &data),
              Success);
    const std::string read(data ? reinterpret_cast<const char*>(data) : "", items);
    if (data) XFree(data);
    EXPECT_EQ(read, "kept") << "round " << round;
  }
  XDeleteProperty(dpy_, DefaultRootWindow(dpy_), mark);
  XSync(dpy_, False);
}

TEST_F(WindowEndToEnd, OpensAtItsSizeSavesSettingsPrivatelyAndClosesWithNothingLeft) {
  auto app = start(HARNWICK_PROGRAM, user_env());
  ASSERT_TRUE(app);
  auto window = wait_for_window();
  ASSERT_TRUE(window) << "no window";

  XWindowAttributes attrs;
  ASSERT_TRUE(XGetWindowAttributes(dpy_, *window, &attrs));
  EXPECT_EQ(attrs.width, 1180);
  EXPECT_EQ(attrs.height, 780);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(dpy_, *window, &hints, &supplied));
  ASSERT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 760);
  EXPECT_EQ(hints.min_height, 520);
  EXPECT_FALSE(hints.flags & PMaxSize) << "no maximum size";
  EXPECT_FALSE(hints.flags & (USPosition | PPosition)) << "the system places the window";

  const fs::path settings = config_dir() / "settings.json";
  const auto deadline = Clock::now() + kStartLimit;
  while (!fs::exists(settings) && Clock::now() < deadline) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(fs::exists(settings));
  EXPECT_EQ(mode_of(settings), 0600u);
  EXPECT_EQ(mode_of(config_dir()), 0700u);

  close_window(*window);
  auto code = wait_exit(*app);
  ASSERT_TRUE(code) << "the program did not end after its window was closed";
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(wait_session_empty(app->pid())) << "a process of the program outlived it";
}

TEST_F(WindowEndToEnd, CommandsAndEventsCrossTheBridge) {
  auto app = start(HARNWICK_PROBE, user_env());
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");

  EXPECT_EQ(page.eval("const s = await window.__harnwick.invoke('get_state', {}); return [s.version, s.demo]"),
            "[\"0.0.24\",false]");
  // An unknown name, and a name that differs only in case, fail with the shell's text.
  const char* unknown =
      "try { await window.__harnwick.invoke(%s, {}); return 'answered' } catch (e) { return String(e) }";
  for (std::string name : {"no_such_command", "Get_state", " get_state"}) {
    char body[256];
    std::snprintf(body, sizeof body, unknown, ("'" + name + "'").c_str());
    EXPECT_EQ(page.eval(body), "\"Command " + name + " not found\"");
  }

  // Events reach the page's listeners; set_demo answers with the whole state and is saved.
  ASSERT_EQ(page.eval("window.__got = []; window.__harnwick.listen('hotspot-update', e => window.__got.push(e.payload.id));"
                      "return true"),
            "true");
  EXPECT_EQ(page.eval("const s = await window.__harnwick.invoke('set_demo', {demo: true}); return s.demo"), "true");
  EXPECT_EQ(page.wait_for("return window.__got.length > 0", "true"), "true") << "no hotspot-update reached the page";
  EXPECT_NE(read_file(config_dir() / "settings.json").find("\"demo\": true"), std::string::npos)
      << read_file(config_dir() / "settings.json");
  // The page draws the demo hotspots.
  EXPECT_EQ(page.wait_for("return !document.body.innerText.includes('NO HOTSPOTS YET')", "true"), "true");

  // Unlistening stops delivery to that listener.
  EXPECT_EQ(page.eval("window.__late = 0; const id = await window.__harnwick.listen('hotspot-update', () => window.__late++);"
                      "await window.__harnwick.unlisten('hotspot-update', id); window.__late = 0; return true"),
            "true");
  // A restart makes every hotspot worker publish again: the listener still registered hears it,
  // the dropped one does not.
  EXPECT_EQ(page.eval("window.__before = window.__got.length; await window.__harnwick.invoke('retry_now', {}); return true"),
            "true");
  EXPECT_EQ(page.wait_for("return window.__got.length > window.__before", "true"), "true");
  EXPECT_EQ(page.eval("return window.__late"), "0");

  EXPECT_EQ(page.eval("const s = await window.__harnwick.invoke('set_demo', {demo: false}); return s.demo"), "false");
}

// Decodes far faster than the page takes events: the page still ends showing the newest one on
// top, the decode the back end has, through events alone (the page is never given a full state).
TEST_F(WindowEndToEnd, AfterABurstOfDecodesThePageShowsTheNewest) {
  auto app = start(HARNWICK_PROBE, user_env());
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
  const std::uint16_t port = free_udp_port();
  ASSERT_EQ(page.eval("await window.__harnwick.invoke('save_udp', {host: '127.0.0.1', port: " + std::to_string(port) +
                      "}); return true"),
            "true");
  ASSERT_EQ(page.wait_for("return (await window.__harnwick.invoke('get_state', {})).udp.link", "\"online\""),
            "\"online\"");

  auto decode = [](int i, const std::string& message) {
    return wsjtx_decode("WSJT-X", true, 43200000 + 15000 * std::uint32_t(i % 1000), -10, 0.1, 300 + std::uint32_t(i),
                        "~", message);
  };
  for (int i = 1; i <= 5000; ++i) send_loopback(port, decode(i, "CQ K1ABC FN42 " + std::to_string(i)));
  // The newest, sent again until the listener has it: the system drops what the listener cannot
  // take in.
  const std::string newest = "CQ G4XYZ IO91";
  const std::string back_end_top =
      "const d = (await window.__harnwick.invoke('get_state', {})).udp.decodes;"
      "return d.length ? [d[0].seq, d[0].message] : null";
  std::string top;
  const auto deadline = Clock::now() + kStartLimit;
  while (Clock::now() < deadline && top.find(newest) == std::string::npos) {
    send_loopback(port, decode(0, newest));
    std::this_thread::sleep_for(200ms);
    top = page.eval(back_end_top);
  }
  ASSERT_NE(top.find(newest), std::string::npos) << top;
  // The page's top row is that decode.
  const std::string page_top = "const r = document.querySelector('[aria-label=\"UDP decodes\"] tbody tr');"
                               "return r ? r.innerText.includes('" + newest + "') : false";
  EXPECT_EQ(page.wait_for(page_top, "true"), "true");
}

TEST_F(WindowEndToEnd, ThePageNeverLeavesItsOrigin) {
  // A stand-in for the desktop's link opener that notes every link it is given.
  const fs::path stubs = home_.path() / "stubs";
  fs::create_directories(stubs);
  const fs::path opened = home_.path() / "opened.txt";
  write_script(stubs / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.string() + "'\n");
  auto env = user_env();
  env.push_back("PATH=" + stubs.string() + ":" + kSystemPath);
  auto app = start(HARNWICK_PROBE, env);
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
  const std::string home = page.eval("return location.href");
  EXPECT_EQ(home.rfind("\"harnwick://app/index.html", 0), 0u) << home;

  // A followed link, a script navigation, a dropped file's navigation and a new window.
  page.eval("const a = document.createElement('a'); a.href = 'https://example.org/'; document.body.append(a); a.click();"
            "return true");
  page.eval("location.href = 'file:///etc/hostname'; return true");
  page.eval("return window.open('https://example.org/') === null");
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(page.eval("return location.href"), home);
  EXPECT_EQ(page.eval(kDashboardUp), "true");
  // The bridge still answers the page.
  EXPECT_EQ(page.eval("const s = await window.__harnwick.invoke('get_state', {}); return s.version"), "\"0.0.24\"");
  // A refused link starts nothing and says why.
  EXPECT_EQ(page.eval("try { await window.__harnwick.invoke('open_url', {url: 'http://qrz.com/'}); return 'opened' }"
                      " catch (e) { return String(e) }"),
            "\"That link is not one this programme opens\"");
  // An allowed link goes to the link opener and nowhere else; the page stays.
  EXPECT_EQ(page.eval("return await window.__harnwick.invoke('open_url', {url: 'https://www.qrz.com/db/G0DEMO'})"), "null");
  const auto deadline = Clock::now() + 30s;
  while (read_file(opened).empty() && Clock::now() < deadline) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(read_file(opened), "https://www.qrz.com/db/G0DEMO\n");
  EXPECT_EQ(page.eval("return location.href"), home);
}

TEST_F(WindowEndToEnd, AFileDroppedOnTheWindowLeavesThePageWhereItIs) {
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(dpy_, &event, &error, &major, &minor)) {
    HARNWICK_SKIP_FOR_MISSING_TOOL("Xvfb", "no XTest extension on this X server");
  }
  const fs::path file = home_.path() / "notes.txt";
  write_file(file, "dropped\n");

  auto app = start(HARNWICK_PROBE, user_env());
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
  const std::string home = page.eval("return location.href");
  // What the page itself sees of the drag (it handles none of these events).
  ASSERT_EQ(page.eval("window.__drag = [];"
                      "for (const t of ['dragenter', 'dragover', 'drop'])"
                      "  document.addEventListener(t, () => window.__drag.includes(t) || window.__drag.push(t), true);"
                      "return true"),
            "true");
  auto window = wait_for_window();
  ASSERT_TRUE(window);

  // A file manager's window beside the program's, offering the file.
  auto source = start(HARNWICK_DRAG_SOURCE, {"DISPLAY=" + g_display->name, "NO_AT_BRIDGE=1", "GDK_BACKEND=x11"},
                      {file.string(), "1350", "100"});
  ASSERT_TRUE(source);
  LineReader said(source->stdout_fd());
  std::string line;
  ASSERT_EQ(said.read_line(line, 60000), LineReader::Status::line);
  ASSERT_EQ(line, "ready");
  auto source_window = wait_for_window("Drag source");
  ASSERT_TRUE(source_window);

  // Press on the file, carry it over the dashboard and let go.
  const auto [sx, sy] = screen_position(*source_window);
  const auto [wx, wy] = screen_position(*window);
  const int from_x = sx + 80, from_y = sy + 80, to_x = wx + 590, to_y = wy + 420;
  pointer_to(from_x, from_y);
  button1(true);
  pointer_glide(from_x, from_y, from_x - 40, from_y + 20, 8);  // past the drag threshold
  pointer_glide(from_x - 40, from_y + 20, to_x, to_y, 40);
  pointer_glide(to_x, to_y, to_x + 10, to_y + 10, 10);  // the web view answers each position
  button1(false);

  std::vector<std::string> events;
  const auto deadline = Clock::now() + 60s;
  while (Clock::now() < deadline && (events.empty() || events.back() != "end")) {
    if (said.read_line(line, 1000) == LineReader::Status::line) events.push_back(line);
  }
  // The web view took the drop (GTK reports no failure) after the page saw the drag pass over it.
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));
  EXPECT_EQ(page.eval("return window.__drag"), "[\"dragenter\",\"dragover\"]");

  // ... and the page stays: same address, still drawn, the bridge still answers.
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(page.eval("return location.href"), home);
  EXPECT_EQ(page.eval(kDashboardUp), "true");
  EXPECT_EQ(page.eval("const s = await window.__harnwick.invoke('get_state', {}); return s.version"), "\"0.0.24\"");
  source->close_stdin();
  close_and_expect_exit(*app);
}

TEST_F(WindowEndToEnd, LocalStorageLastsFromOneRunToTheNext) {
  for (int run = 0; run < 2; ++run) {
    auto app = start(HARNWICK_PROBE, user_env());
    ASSERT_TRUE(app);
    PageChannel page(*app);
    ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
    if (run == 0) {
      page.eval("localStorage.setItem('zav-theme', 'light'); localStorage.setItem('zav.tileOrder', '[\"clock\",\"radio\"]');"
                "return true");
    } else {
      EXPECT_EQ(page.eval("return [localStorage.getItem('zav-theme'), localStorage.getItem('zav.tileOrder')]"),
                "[\"light\",\"[\\\"clock\\\",\\\"radio\\\"]\"]");
    }
    auto window = wait_for_window();
    ASSERT_TRUE(window);
    close_window(*window);
    auto code = wait_exit(*app);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
  }
}


// A log line of MMDVMHost as the fake Pi's log holds it.
std::string dmr_line(const std::string& what, const std::string& call, const std::string& rest = "") {
  return log_stamp_now() + "DMR Slot 2, received network " + what + " from " + call + " to TG 2350" + rest + "\n";
}

TEST_F(WindowEndToEnd, AHotspotOverSshShowsOnlineWithItsCallsOnThePage) {
  FakePi pi;
  HARNWICK_REQUIRE_FAKE_PI(pi);
  pi.authorize_client_key();
  pi.write_cfg("mmdvmhost", "[Info]\nRXFrequency=438800000\nTXFrequency=430800000\n");
  pi.write_etc("TGList_BM.txt", "2350;Wales\n");
  const std::string log = "MMDVM-2026-12-14.log";
  pi.write_log(log, dmr_line("voice header", "M0AAA") +
                        dmr_line("end of voice transmission", "M0AAA", ", 3.2 seconds, 0% packet loss, BER: 0.1%"));
  pi.set_log_mtime(log, std::time(nullptr) - 60);

  // The user's settings: the fake Pi as the one hotspot, reached with the test's own key.
  Settings settings;
  settings.key_path = pi.client_key().string();
  settings.hotspots = {fake_pi_hotspot(pi, "shack", "Shack Pi")};
  ASSERT_TRUE(settings.save(settings_path_in(home_.path() / "config")));

  auto env = user_env();
  env.push_back("PATH=" + pi.client_path());  // its `ssh` never reads the real ~/.ssh
  auto app = start(HARNWICK_PROBE, env);
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");

  // The card's pill and recent calls, as drawn.
  const std::string card =
      "const c = document.querySelector('section.card[aria-label=\"Shack Pi\"]');"
      "if (!c) return null;"
      "return [c.querySelector('header .pill').textContent.trim(),"
      "        [...c.querySelectorAll('[data-testid=recent-callsign]')].some(e => e.textContent.trim() === 'M0AAA')]";
  EXPECT_EQ(page.wait_for(card, "[\"Online\",true]"), "[\"Online\",true]") << pi.server_log();
  EXPECT_EQ(page.wait_for("return document.body.innerText.toLowerCase().includes('1 of 1 online')", "true"), "true");

  // A call MMDVMHost logs now reaches the page while the session runs.
  pi.append_log(log, dmr_line("voice header", "G4BBB"));
  EXPECT_EQ(page.wait_for("const c = document.querySelector('section.card[aria-label=\"Shack Pi\"]');"
                          "return [c.querySelector('header .pill').textContent.trim(), c.innerText.includes('G4BBB')]",
                          "[\"On air\",true]"),
            "[\"On air\",true]");

  // Closing the window ends the SSH session with everything else.
  close_and_expect_exit(*app);
  EXPECT_TRUE(wait_session_empty(app->pid())) << "a process of the program outlived it";
  const auto deadline = Clock::now() + kExitLimit;
  while (!pi.user_processes().empty() && Clock::now() < deadline) std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(pi.user_processes().empty()) << "the Pi still runs the program's session";
}

// Stopped by a signal (kill or a shutdown, Ctrl+C, a closed terminal or a logout), the program
// ends as when its window is closed, with status 0: nothing it started stays, on this machine or
// on the Pi.
struct StopSignal {
  int number;
  const char* name;
};
void PrintTo(const StopSignal& s, std::ostream* os) { *os << s.name; }

class WindowStopSignal : public WindowEndToEnd, public ::testing::WithParamInterface<StopSignal> {};

// What the program starts here: its SSH client and WebKit's helpers. Its OmniRig radio starts
// nothing on this system.
const std::vector<std::string> kStarted = {"ssh", "WebKitWebProces", "WebKitNetworkPr"};

TEST_P(WindowStopSignal, EndsEverythingItStartedAndExitsWithZero) {
  const StopSignal sig = GetParam();
  FakePi pi;
  HARNWICK_REQUIRE_FAKE_PI(pi);
  pi.authorize_client_key();
  const std::string log = "MMDVM-2026-12-14.log";
  pi.write_log(log, dmr_line("voice header", "M0AAA"));

  // A radio read through OmniRig as well, with a PowerShell stand-in on PATH that notes each
  // start and then waits for ever: the radio must stay offline without starting it.
  const fs::path stand_ins = home_.path() / "bin";
  fs::create_directories(stand_ins);
  const fs::path powershell_ran = home_.path() / "powershell-ran";
  write_script(stand_ins / "powershell.exe",
               "#!/bin/sh\necho ran >> '" + powershell_ran.string() + "'\nexec sleep 300\n");
  Settings settings;
  settings.key_path = pi.client_key().string();
  settings.hotspots = {fake_pi_hotspot(pi, "shack", "Shack Pi")};
  settings.radios = {RadioConfig{"rig", "Rig", RadioSourceConfig::omnirig(1)}};
  ASSERT_TRUE(settings.save(settings_path_in(home_.path() / "config")));
  auto env = user_env();
  env.push_back("PATH=" + stand_ins.string() + ":" + pi.client_path());
  auto app = start(HARNWICK_PROGRAM, env);
  ASSERT_TRUE(app);
  ASSERT_TRUE(wait_for_window()) << "no window";

  // Everything is up: the SSH client, WebKit's two helpers, and on the Pi the script's `tail`.
  std::vector<Descendant> started;
  bool pi_follows = false;
  const auto deadline = Clock::now() + kStartLimit;
  while (Clock::now() < deadline) {
    started = descendants_of(app->pid());
    pi_follows = false;
    for (pid_t p : pi.user_processes()) pi_follows = pi_follows || (proc_stat(p) && proc_stat(p)->name == "tail");
    if (pi_follows && all_named(started, kStarted)) break;
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_TRUE(pi_follows) << "the Pi never ran the script's tail\n" << pi.server_log();
  std::string names;
  for (const auto& d : started) names += " " + d.name;
  ASSERT_TRUE(all_named(started, kStarted)) << "not all of them started; running:" << names;
  EXPECT_FALSE(fs::exists(powershell_ran)) << "the OmniRig radio started PowerShell; running:" << names;

  ASSERT_EQ(::kill(app->pid(), sig.number), 0);
  auto code = wait_exit(*app);
  ASSERT_TRUE(code) << "the program did not end after " << sig.name;
  EXPECT_EQ(*code, 0) << "a requested stop, not a crash";

  // Its own children are ended and reaped before the program exits. WebKit's helpers go soon
  // after: the web process is killed with its view, and the network process, which writes the
  // local storage out first, goes once it has seen us go.
  for (const auto& d : started) {
    if (d.name.rfind("WebKit", 0) != 0) {
      EXPECT_FALSE(still_running(d)) << d.name << " (" << d.pid << ") outlived the program";
    }
  }
  EXPECT_TRUE(wait_session_empty(app->pid())) << "a process of the program's session outlived it";
  for (const auto& d : started) EXPECT_FALSE(still_running(d)) << d.name << " (" << d.pid << ") outlived the program";
  // The Pi's sshd session and the script's `tail` end once the client has gone.
  const auto pi_deadline = Clock::now() + kExitLimit;
  while (!pi.user_processes().empty() && Clock::now() < pi_deadline) std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(pi.user_processes().empty()) << "the Pi still runs the program's session";
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowStopSignal,
                         ::testing::Values(StopSignal{SIGTERM, "SIGTERM"}, StopSignal{SIGINT, "SIGINT"},
                                           StopSignal{SIGHUP, "SIGHUP"}),
                         [](const ::testing::TestParamInfo<StopSignal>& info) { return std::string(info.param.name); });

TEST_F(WindowEndToEnd, ThemeAndTileOrderChosenInOneRunAreDrawnAfterARestart) {
  // The tiles in the order drawn.
  const std::string tile_ids = "[...document.querySelectorAll('[data-tile]')].map(e => e.dataset.tile)";
  const std::string tiles = "return " + tile_ids;
  // The look as drawn: the root's theme, the page's computed background, which theme chip is on.
  const std::string look =
      "const on = [...document.querySelectorAll('[aria-label=Theme] button[aria-pressed=true]')];"
      "return [document.documentElement.dataset.theme ?? null, getComputedStyle(document.body).backgroundColor,"
      "        on.map(b => b.textContent.trim())]";
  const std::string light = "[\"light\",\"rgb(238, 240, 250)\",[\"light\"]]";
  std::string chosen_order;
  {
    auto app = start(HARNWICK_PROBE, user_env());
    ASSERT_TRUE(app);
    PageChannel page(*app);
    ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
    ASSERT_NE(page.eval(look), light) << "a fresh user starts with another look";

    auto window = wait_for_window();
    ASSERT_TRUE(window);
    const auto [wx, wy] = screen_position(*window);
    // The operator clicks the light theme in the top bar ...
    const std::string chip = page.eval(
        "const b = [...document.querySelectorAll('[aria-label=Theme] button')].find(b => b.textContent.trim() === 'light');"
        "const r = b.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2].map(Math.round).join(' ')");
    int cx = 0, cy = 0;
    ASSERT_EQ(std::sscanf(chip.c_str(), "\"%d %d\"", &cx, &cy), 2) << chip;
    pointer_to(wx + cx, wy + cy);
    button1(true);
    button1(false);
    EXPECT_EQ(page.wait_for(look, light), light);
    // ... and drags the clock tile by its header onto the first tile.
    const std::string before = page.eval(tiles);
    ASSERT_EQ(before.rfind("[\"radio\",", 0), 0u) << before;
    const std::string points = page.eval(
        "const at = (id) => document.querySelector(`[data-tile=\"${id}\"]`);"
        "const h = at('clock').querySelector('.card > header').getBoundingClientRect();"
        "const t = at('radio').getBoundingClientRect();"
        "return [h.left + 8, h.top + h.height / 2, t.left + t.width / 2, t.top + t.height / 2, innerHeight].map(Math.round)"
        "  .join(' ')");
    int hx = 0, hy = 0, tx = 0, ty = 0, view_height = 0;
    ASSERT_EQ(std::sscanf(points.c_str(), "\"%d %d %d %d %d\"", &hx, &hy, &tx, &ty, &view_height), 5) << points;
    ASSERT_LT(hy, view_height) << "the clock tile's header is not in view to be pressed";
    pointer_to(wx + hx, wy + hy);
    button1(true);
    pointer_glide(wx + hx, wy + hy, wx + tx, wy + ty, 30);
    std::this_thread::sleep_for(300ms);
    pointer_glide(wx + tx, wy + ty, wx + tx + 4, wy + ty + 4, 4);
    button1(false);
    chosen_order = page.wait_for_value("const ids = " + tile_ids + "; return ids[0] === 'clock' ? ids : null");
    ASSERT_EQ(chosen_order.rfind("[\"clock\",\"radio\",", 0), 0u) << "the drag did not move the tile: " << chosen_order;
    close_and_expect_exit(*app);
  }

  // Started again: drawn in the chosen look and order from the start.
  auto app = start(HARNWICK_PROBE, user_env());
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
  EXPECT_EQ(page.eval(look), light);
  EXPECT_EQ(page.eval(tiles), chosen_order);
  close_and_expect_exit(*app);
}

TEST_F(WindowEndToEnd, PasswordHelperModeAnswersWithoutAWindowOrSettings) {
  auto env = user_env();
  env.push_back("ZAV_ASKPASS_MODE=1");
  env.push_back("ZAV_ASKPASS_PASSWORD=hunter2");
  auto app = start(HARNWICK_PROGRAM, env, {"pi-star@127.0.0.1's password: "});
  ASSERT_TRUE(app);
  std::string out, err;
  read_outputs_to_end(*app, out, err);
  EXPECT_EQ(app->wait(), 0);
  EXPECT_EQ(out, "hunter2\n");
  EXPECT_FALSE(fs::exists(home_.path() / "config")) << "the configuration folder was touched";
  EXPECT_FALSE(fs::exists(home_.path() / "data")) << "a web view was made";
}

TEST_F(WindowEndToEnd, OtherHelperModeValuesStartTheProgram) {
  // Without a display a normal start fails to build the shell: proof that it did not answer.
  for (const char* mode : {"0", "true", "1 "}) {
    std::vector<std::string> env = {"HOME=" + home_.path().string(), "ZAV_ASKPASS_MODE=" + std::string(mode),
                                    "ZAV_ASKPASS_PASSWORD=hunter2", "ASAN_OPTIONS=detect_leaks=0"};
    SpawnOptions o{HARNWICK_PROGRAM, {"password: "}, env};
    // The display must not come from the test's own environment.
    o.extra_env.push_back("DISPLAY=");
    o.extra_env.push_back("WAYLAND_DISPLAY=");
    auto p = Process::spawn(o);
    ASSERT_TRUE(p) << p.error();
    std::string out, err;
    read_outputs_to_end(*p.value(), out, err);
    EXPECT_EQ(p.value()->wait(), 101) << mode;
    EXPECT_EQ(out, "") << mode;
    EXPECT_NE(err.find("error while building Harnwick: "), std::string::npos) << mode << ": " << err;
  }
}

TEST_F(WindowEndToEnd, AConfigurationFolderThatCannotBeFoundIsFatal) {
  // A user the system does not know, with no home: no configuration folder can be named.
  std::vector<std::string> env = {"DISPLAY=" + g_display->name, "NO_AT_BRIDGE=1", "ASAN_OPTIONS=detect_leaks=0", "HOME=", "XDG_CONFIG_HOME="};
  SpawnOptions o{"setpriv", {"--reuid=64999", "--regid=64999", "--clear-groups", "--", HARNWICK_PROGRAM}, env};
  o.extra_env.push_back(std::string("PATH=") + kSystemPath);
  auto p = Process::spawn(o);
  ASSERT_TRUE(p) << p.error();
  std::string out, err;
  read_outputs_to_end(*p.value(), out, err);
  EXPECT_EQ(p.value()->wait(), 101) << err;
  EXPECT_NE(err.find("no config folder: "), std::string::npos) << err;
}

// The stored page's content policy, as the real web view applies it. The probe notes every
// refusal (`securitypolicyviolation`) from the document's start.

// A TCP listener on loopback that never accepts: a connection attempt shows as a pending one.
class UntouchedListener {
 public:
  UntouchedListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(a.sin_port);
  }
  ~UntouchedListener() { ::close(fd_); }
  UntouchedListener(const UntouchedListener&) = delete;
  UntouchedListener& operator=(const UntouchedListener&) = delete;

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Whether anything has connected, waiting up to `limit` for it.
  bool reached(std::chrono::milliseconds limit) const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(limit.count())) == 1;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// The directives of the refusals noted so far, sorted and without repeats.
constexpr const char* kRefusedDirectives =
    "return [...new Set(window.__harnwickProbe.policyReports.map(r => r.directive))].sort()";

TEST_F(WindowEndToEnd, TheDashboardDrawsWithinItsContentPolicy) {
  auto app = start(HARNWICK_PROBE, user_env());
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
  // Out of demo mode the weather tile asks the forecast service, which this machine's loopback-only
  // network cannot reach: the request is made and fails as a network failure.
  EXPECT_EQ(page.wait_for("return document.body.innerText.includes('Cannot reach the weather service')", "true"),
            "true");
  // The demo hotspots' callsigns draw their flags (data: images) and the fonts load from the page.
  EXPECT_EQ(page.eval("const s = await window.__harnwick.invoke('set_demo', {demo: true}); return s.demo"), "true");
  const std::string drawn =
      "const flags = [...document.querySelectorAll('img[src^=\"data:\"]')];"
      "const fonts = [...document.fonts].map(f => f.status);"
      "if (flags.length === 0 || !flags.every(f => f.complete) || document.fonts.status !== 'loaded') return null;"
      "return [flags.every(f => f.naturalWidth > 0), fonts.includes('loaded'), fonts.includes('error')]";
  EXPECT_EQ(page.wait_for_value(drawn), "[true,true,false]");
  EXPECT_EQ(page.eval("return window.__harnwickProbe.policyReports"), "[]");
  close_and_expect_exit(*app);
}

TEST_F(WindowEndToEnd, TheContentPolicyRefusesInjectedScriptsAndOtherHosts) {
  UntouchedListener other;
  auto app = start(HARNWICK_PROBE, user_env());
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
  ASSERT_EQ(page.eval("return window.__harnwickProbe.policyReports"), "[]");

  // Script smuggled in as markup or as an element: an inline handler, an inline script, eval.
  EXPECT_EQ(page.eval("document.body.insertAdjacentHTML('beforeend',"
                      "  '<img id=\"smuggled\" src=\"/no-such-file.png\" onerror=\"window.__ran = \\'handler\\'\">');"
                      "const img = document.getElementById('smuggled');"
                      "await new Promise(r => img.complete ? r() : img.addEventListener('error', r));"
                      "await new Promise(r => setTimeout(r, 100));"
                      "return window.__ran ?? 'refused'"),
            "\"refused\"");
  EXPECT_EQ(page.eval("const s = document.createElement('script'); s.textContent = \"window.__ran = 'script'\";"
                      "document.body.append(s); return window.__ran ?? 'refused'"),
            "\"refused\"");
  EXPECT_EQ(page.eval("try { return eval(\"'evaluated'\") } catch (e) { return 'refused' }"), "\"refused\"");
  EXPECT_EQ(page.eval(kRefusedDirectives), "[\"script-src\",\"script-src-attr\",\"script-src-elem\"]");

  // Another host, here a loopback listener: a fetch and an image never reach it. Either would
  // hang there (it never answers), so each gets 3 s before it counts as sent.
  const std::string attempts =
      "const url = 'http://" + other.address() + "/';"
      "const stop = new AbortController(); let late = false;"
      "setTimeout(() => { late = true; stop.abort(); }, 3000);"
      "const fetched = await fetch(url, {signal: stop.signal}).then(() => 'answered', () => late ? 'sent' : 'refused');"
      "const img = new Image(); img.src = url + 'x.png';"
      "const shown = await new Promise(r => { img.onload = () => r('loaded'); img.onerror = () => r('refused');"
      "  setTimeout(() => r('sent'), 3000); });"
      "return [fetched, shown]";
  EXPECT_EQ(page.eval(attempts), "[\"refused\",\"refused\"]");
  EXPECT_FALSE(other.reached(1000ms)) << "the page connected to another host";
  EXPECT_EQ(page.eval(kRefusedDirectives),
            "[\"connect-src\",\"img-src\",\"script-src\",\"script-src-attr\",\"script-src-elem\"]");
  // The dashboard is still drawn and the bridge still answers.
  EXPECT_EQ(page.eval(kDashboardUp), "true");
  EXPECT_EQ(page.eval("const s = await window.__harnwick.invoke('get_state', {}); return s.version"), "\"0.0.24\"");
  close_and_expect_exit(*app);
}

}  // namespace
}  // namespace harnwick
