// One running program per settings file, with the real program in its real window: a second
// start for the same user brings the first one's window to the front (over a session bus of the
// test's own) or says that the program is already running (no bus), and never reads or writes the
// settings; programs with settings of their own never see each other; a new start after the first
// one ended (even by SIGKILL) runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "missing_tool.h"
#include "platform/process.h"
#include "test_files.h"

// Last: it brings Xlib, whose macros would clash with the names above.
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include "window_fixture.h"

namespace harnwick {
namespace {

constexpr const char* kAlreadyRunning = "Harnwick is already running.\n";

// A session bus of the test's own: `dbus-daemon` on a socket in a temporary folder, stopped by its
// process number when the object goes.
class PrivateBus {
 public:
  PrivateBus() {
    SpawnOptions o{"dbus-daemon",
                   {"--session", "--nofork", "--print-address", "--address=unix:path=" + (dir_.path() / "bus").string()},
                   {std::string("PATH=") + kSystemPath}};
    o.std_err = StdStream::null;
    auto p = Process::spawn(o);
    if (!p) {
      error_ = p.error();
      return;
    }
    daemon_ = std::move(p).value();
    LineReader reader(daemon_->stdout_fd());
    if (reader.read_line(address_, 30000) != LineReader::Status::line || address_.empty()) {
      error_ = "it printed no address";
      daemon_.reset();
    }
  }

  bool running() const { return daemon_ != nullptr; }
  const std::string& error() const { return error_; }
  std::string env() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }

 private:
  TempDir dir_{"bus"};
  std::unique_ptr<Process> daemon_;  // its destructor kills it by its number and reaps it
  std::string address_;
  std::string error_;
};

// The settings file's bytes and modification time.
struct FileSnapshot {
  std::string bytes;
  fs::file_time_type mtime;
  bool operator==(const FileSnapshot&) const = default;
};

FileSnapshot snapshot(const fs::path& file) {
  std::error_code ec;
  return {read_file(file), fs::last_write_time(file, ec)};
}

class SingleInstance : public WindowEndToEnd {
 protected:
  fs::path settings_file() const { return config_dir() / "settings.json"; }

  // The user's environment without a bus: no bus address, no runtime folder that could hold one,
  // and a PATH whose `dbus-launch` (through which GLib starts a bus when it finds none) only notes
  // the number of the process that ran it.
  std::vector<std::string> env_without_bus() const {
    auto env = user_env();
    env.push_back("PATH=" + (home_.path() / "stubs").string() + ":" + kSystemPath);
    return env;
  }
  void make_stubs() const {
    fs::create_directories(home_.path() / "stubs");
    write_script(home_.path() / "stubs" / "dbus-launch", "#!/bin/sh\necho $PPID >> '" + launched_mark().string() + "'\nexit 1\n");
    ASSERT_EQ(mode_of(home_.path() / "stubs" / "dbus-launch"), 0755u);
  }
  fs::path launched_mark() const { return home_.path() / "dbus-launch-ran"; }
  // Whether that process ran `dbus-launch`.
  bool tried_to_start_a_bus(pid_t pid) const {
    std::istringstream in(read_file(launched_mark()));
    for (pid_t p = 0; in >> p;)
      if (p == pid) return true;
    return false;
  }

  // The first value of a 32-bit property of the window.
  std::optional<unsigned long> property_value(Window w, const char* name, Atom type) {
    Atom got = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, name, False), 0, 1, False, type, &got, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32) {
      value = *reinterpret_cast<unsigned long*>(data);
    }
    if (data) XFree(data);
    return value;
  }

  std::optional<pid_t> window_pid(Window w) {
    auto pid = property_value(w, "_NET_WM_PID", XA_CARDINAL);
    return pid ? std::optional<pid_t>(static_cast<pid_t>(*pid)) : std::nullopt;
  }

  // The window's type as its atom's name, such as "_NET_WM_WINDOW_TYPE_DIALOG".
  std::string window_type(Window w) {
    std::string name;
    if (auto type = property_value(w, "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
      if (char* n = XGetAtomName(dpy_, static_cast<Atom>(*type))) {
        name = n;
        XFree(n);
      }
    }
    return name;
  }

  // The shown top-level windows, bottom to top.
  std::vector<Window> stacking() {
    std::vector<Window> out;
    Window root = DefaultRootWindow(dpy_), parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy_, root, &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes attrs;
      if (XGetWindowAttributes(dpy_, children[i], &attrs) && attrs.map_state == IsViewable) out.push_back(children[i]);
    }
    if (children) XFree(children);
    return out;
  }

  // The top-most shown window, if any.
  std::optional<Window> top_window() {
    const auto all = stacking();
    return all.empty() ? std::nullopt : std::optional<Window>(all.back());
  }

  // The shown top-level windows of that process.
  std::vector<Window> windows_of(pid_t pid) {
    std::vector<Window> out;
    for (Window w : stacking())
      if (window_pid(w) == pid) out.push_back(w);
    return out;
  }

  // The process's first shown window, once there is one (hang guard kStartLimit); none once the
  // process has ended without one.
  std::optional<Window> window_of(Process& p) {
    const auto deadline = Clock::now() + kStartLimit;
    while (Clock::now() < deadline) {
      if (auto w = windows_of(p.pid()); !w.empty()) return w.front();
      if (p.try_wait()) return std::nullopt;
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  std::string title_of(Window w) {
    char* name = nullptr;
    std::string out;
    if (XFetchName(dpy_, w, &name) && name) {
      out = name;
      XFree(name);
    }
    return out;
  }

  // Starts the probe for the user in `env` and waits until its page shows the dashboard.
  std::unique_ptr<Process> start_dashboard(const std::vector<std::string>& env) {
    auto app = start(HARNWICK_PROBE, env);
    if (!app) return nullptr;
    PageChannel page(*app);
    EXPECT_EQ(page.wait_for(kDashboardUp, "true"), "true");
    return app;
  }

  // Waits until settings.json exists (the program writes it at its first start).
  bool wait_for_settings() {
    const auto deadline = Clock::now() + kStartLimit;
    while (!fs::exists(settings_file()) && Clock::now() < deadline) std::this_thread::sleep_for(100ms);
    return fs::exists(settings_file());
  }

  // Closes the process's window and expects a normal end (status 0).
  void close_and_expect_exit_of(Process& app) {
    auto window = window_of(app);
    ASSERT_TRUE(window) << "process " << app.pid() << " shows no window";
    close_window(*window);
    auto code = wait_exit(app);
    ASSERT_TRUE(code) << "the program did not end after its window was closed";
    EXPECT_EQ(*code, 0);
  }
};

// Starts a bus of the test's own as BUS and makes ENV, the user's environment with it.
#define USER_ON_PRIVATE_BUS(BUS, ENV)                                \
  auto BUS = std::make_unique<PrivateBus>();                        \
  if (!BUS->running()) {                                            \
    HARNWICK_SKIP_FOR_MISSING_TOOL("dbus-daemon", BUS->error());   \
  }                                                                 \
  auto ENV = user_env();                                            \
  ENV.push_back(BUS->env())

// Two copies started for one user, each saving an edit once both are up: what each was told it
// saved is in the file.
TEST_F(SingleInstance, ASecondStartNeverDropsTheFirstOnesEdits) {
  USER_ON_PRIVATE_BUS(bus, env);
  auto a = start(HARNWICK_PROBE, env);
  ASSERT_TRUE(a);
  PageChannel page_a(*a);
  ASSERT_EQ(page_a.wait_for(kDashboardUp, "true"), "true");

  // The operator starts it again; where a second dashboard comes up, it is up before the edits.
  auto b = start(HARNWICK_PROBE, env);
  ASSERT_TRUE(b);
  std::unique_ptr<PageChannel> page_b;
  if (window_of(*b)) {
    page_b = std::make_unique<PageChannel>(*b);
    ASSERT_EQ(page_b->wait_for(kDashboardUp, "true"), "true");
  }

  // A callsign through the first, then a hotspot through the second where there is one.
  ASSERT_EQ(page_a.eval("await window.__harnwick.invoke('save_callsign', {call: 'G4ABC'}); return true"), "true");
  ASSERT_NE(read_file(settings_file()).find("\"G4ABC\""), std::string::npos);
  const bool hotspot_saved =
      page_b && page_b->eval("await window.__harnwick.invoke('save_hotspot', {hotspot: {id: '', name: 'Loft Pi',"
                             " host: '127.0.0.1', enabled: false}}); return true") == "true";

  const std::string text = read_file(settings_file());
  EXPECT_NE(text.find("\"G4ABC\""), std::string::npos) << "the first copy's callsign was lost:\n" << text;
  if (hotspot_saved) {
    EXPECT_NE(text.find("\"Loft Pi\""), std::string::npos) << text;
  }
  close_and_expect_exit_of(*a);
}

// With a bus: the second start ends at once with status 0, makes no window, leaves the settings
// as they were, and the first copy's window comes to the front and takes the keyboard.
TEST_F(SingleInstance, WithABusASecondStartBringsTheFirstWindowToTheFront) {
  USER_ON_PRIVATE_BUS(bus, env);
  auto a = start_dashboard(env);
  ASSERT_TRUE(a);
  auto a_window = window_of(*a);
  ASSERT_TRUE(a_window);
  ASSERT_TRUE(wait_for_settings());
  // The name on the bus leaves the window's class as the desktop file names it.
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(dpy_, *a_window, &hint));
  EXPECT_STREQ(hint.res_name, "harnwick");
  XFree(hint.res_name);
  XFree(hint.res_class);

  // Another window covers A's and has the keyboard.
  const Window root = DefaultRootWindow(dpy_);
  const Window cover = XCreateSimpleWindow(dpy_, root, 0, 0, 1600, 1000, 0, 0, 0);
  XMapRaised(dpy_, cover);
  XSync(dpy_, False);
  const auto cover_deadline = Clock::now() + kStartLimit;
  while (top_window() != cover) {
    ASSERT_LT(Clock::now(), cover_deadline) << "the covering window did not come up";
    std::this_thread::sleep_for(50ms);
  }
  XSetInputFocus(dpy_, cover, RevertToParent, CurrentTime);
  XSync(dpy_, False);

  // From here every window mapped on the screen is noted.
  XSelectInput(dpy_, root, SubstructureNotifyMask);
  XSync(dpy_, False);
  const FileSnapshot before = snapshot(settings_file());

  auto b = start(HARNWICK_PROGRAM, env);
  ASSERT_TRUE(b);
  auto code = wait_exit(*b);
  ASSERT_TRUE(code) << "the second start did not end";
  EXPECT_EQ(*code, 0);

  // A's window comes to the front and takes the keyboard.
  const auto deadline = Clock::now() + kStartLimit;
  while (top_window() != a_window && Clock::now() < deadline) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(top_window(), a_window) << "the first copy's window stayed behind";
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  EXPECT_EQ(focus, *a_window);

  XSync(dpy_, False);
  std::vector<Window> mapped;
  for (XEvent ev; XCheckTypedWindowEvent(dpy_, root, MapNotify, &ev);) mapped.push_back(ev.xmap.window);
  EXPECT_TRUE(mapped.empty()) << "the second start showed " << mapped.size() << " window(s)";
  XSelectInput(dpy_, root, NoEventMask);
  XDestroyWindow(dpy_, cover);
  XSync(dpy_, False);

  EXPECT_TRUE(snapshot(settings_file()) == before) << "the second start touched settings.json";
  close_and_expect_exit_of(*a);
}

// Without a bus: the second start says so on standard error and in a message window, ends with
// status 0 once that is closed (at once without a display), and leaves the settings as they were.
// No bus is started for it.
TEST_F(SingleInstance, WithoutABusASecondStartSaysTheProgramIsAlreadyRunning) {
  ASSERT_NO_FATAL_FAILURE(make_stubs());
  const auto env = env_without_bus();
  auto a = start_dashboard(env);
  ASSERT_TRUE(a);
  ASSERT_TRUE(wait_for_settings());
  const FileSnapshot before = snapshot(settings_file());

  SpawnOptions o{HARNWICK_PROGRAM, {}, env};
  auto spawned = Process::spawn(o);
  ASSERT_TRUE(spawned) << spawned.error();
  auto& b = *spawned.value();
  auto message = window_of(b);
  ASSERT_TRUE(message) << "the second start showed no message window";
  EXPECT_EQ(title_of(*message), "Harnwick");
  EXPECT_EQ(window_type(*message), "_NET_WM_WINDOW_TYPE_DIALOG");
  EXPECT_FALSE(b.try_wait()) << "it ended with its message still shown";
  // The operator presses Enter on it: OK.
  XSetInputFocus(dpy_, *message, RevertToParent, CurrentTime);
  XSync(dpy_, False);
  std::this_thread::sleep_for(200ms);
  const KeyCode enter = XKeysymToKeycode(dpy_, XK_Return);
  XTestFakeKeyEvent(dpy_, enter, True, CurrentTime);
  XTestFakeKeyEvent(dpy_, enter, False, CurrentTime);
  XFlush(dpy_);
  auto code = wait_exit(b);
  ASSERT_TRUE(code) << "the second start did not end once its message was closed";
  EXPECT_EQ(*code, 0);
  std::string out, err;
  read_outputs_to_end(b, out, err);
  EXPECT_EQ(err, kAlreadyRunning);

  // Without a display: the sentence on standard error, and the end at once.
  SpawnOptions headless{HARNWICK_PROGRAM, {}, {}};
  for (const auto& e : env)
    if (e.rfind("DISPLAY=", 0) != 0) headless.extra_env.push_back(e);
  headless.extra_env.push_back("DISPLAY=");
  headless.extra_env.push_back("WAYLAND_DISPLAY=");
  auto c = Process::spawn(headless);
  ASSERT_TRUE(c) << c.error();
  ASSERT_EQ(wait_exit(*c.value()), 0) << "the second start without a display did not end with status 0";
  std::string headless_out, headless_err;
  read_outputs_to_end(*c.value(), headless_out, headless_err);
  EXPECT_EQ(headless_err, kAlreadyRunning);

  EXPECT_TRUE(snapshot(settings_file()) == before) << "a second start touched settings.json";
  EXPECT_EQ(windows_of(a->pid()).size(), 1u);
  close_and_expect_exit_of(*a);
  // (The first program's web view may look for a bus, and so run `dbus-launch`, on its own.)
  EXPECT_FALSE(tried_to_start_a_bus(b.pid())) << "the second start tried to start a session bus";
}

// Programs with settings folders of their own run side by side, also on one bus.
TEST_F(SingleInstance, ProgramsWithTheirOwnSettingsOnOneBusBothRun) {
  USER_ON_PRIVATE_BUS(bus, env_a);
  TempDir other_home{"window-other"};
  // The same environment with the other home (and its configuration, data and cache folders).
  std::vector<std::string> env_b;
  const std::string home = home_.path().string();
  for (std::string e : env_a) {
    if (const auto at = e.find(home); at != std::string::npos) e.replace(at, home.size(), other_home.path().string());
    env_b.push_back(e);
  }
  auto a = start(HARNWICK_PROGRAM, env_a);
  ASSERT_TRUE(a);
  ASSERT_TRUE(window_of(*a));
  auto b = start(HARNWICK_PROGRAM, env_b);
  ASSERT_TRUE(b);
  EXPECT_TRUE(window_of(*b)) << "the program of the other settings did not show its window";
  EXPECT_EQ(windows_of(a->pid()).size(), 1u);
  close_and_expect_exit_of(*b);
  close_and_expect_exit_of(*a);
}

// After the first copy ends, by its window or by SIGKILL, a new start runs as usual.
TEST_F(SingleInstance, ANewStartRunsOnceTheFirstHasEndedEvenByAKill) {
  USER_ON_PRIVATE_BUS(bus, env);
  auto a = start(HARNWICK_PROGRAM, env);
  ASSERT_TRUE(a);
  close_and_expect_exit_of(*a);

  auto c = start(HARNWICK_PROGRAM, env);
  ASSERT_TRUE(c);
  ASSERT_TRUE(window_of(*c)) << "a start after the first one closed showed no window";
  // Only the program itself is killed: what it started goes on its own once it has gone.
  ASSERT_EQ(::kill(c->pid(), SIGKILL), 0);
  ASSERT_TRUE(wait_exit(*c));
  EXPECT_TRUE(wait_session_empty(c->pid()));

  auto d = start(HARNWICK_PROGRAM, env);
  ASSERT_TRUE(d);
  EXPECT_TRUE(window_of(*d)) << "a start after the first one was killed showed no window";
  close_and_expect_exit_of(*d);
}

// A settings folder that cannot be made (its parent is a file) leaves the program unlocked, and it
// runs: the settings then report their own notice.
TEST_F(SingleInstance, WhereNoLockCanBeMadeTheProgramStillRuns) {
  write_file(home_.path() / "config", "not a folder");
  auto a = start(HARNWICK_PROGRAM, user_env());
  ASSERT_TRUE(a);
  EXPECT_TRUE(window_of(*a)) << "the program did not show its window";
  close_and_expect_exit_of(*a);
}

}  // namespace
}  // namespace harnwick
