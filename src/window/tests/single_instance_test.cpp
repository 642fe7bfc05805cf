// One running program per settings file, with the real program in its real window: a second
// start for the same user brings the first one's window to the front (over a session bus of the
// test's own) or says that the program is already running (no bus), and never reads or writes the
// settings; programs with settings of their own never see each other; a new start after the first
// one ended (even by SIGKILL), or while it closes, runs. A lock file beside the settings that the
// user cannot open leaves the guard on (a lock in the user's own folder); where no lock at all can
// be had, the page says so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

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

// A user other than the test's own (which is root, whom file modes do not stop): `nobody`.
constexpr uid_t kOtherUser = 65534;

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

  // Presses Enter in the window, as the operator does on a message's OK.
  void press_enter_in(Window w) {
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    XSync(dpy_, False);
    std::this_thread::sleep_for(200ms);
    const KeyCode enter = XKeysymToKeycode(dpy_, XK_Return);
    XTestFakeKeyEvent(dpy_, enter, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, enter, False, CurrentTime);
    XFlush(dpy_);
  }

  // Expects `b` to say that the program is already running (a message window titled "Harnwick",
  // and the sentence on standard error) instead of showing a dashboard of its own; closes that
  // message with Enter and expects status 0.
  void expect_refused(Process& b) {
    auto message = window_of(b);
    ASSERT_TRUE(message) << "the second start showed no window";
    ASSERT_EQ(window_type(*message), "_NET_WM_WINDOW_TYPE_DIALOG") << "the second start ran a dashboard of its own";
    EXPECT_EQ(title_of(*message), "Harnwick");
    EXPECT_FALSE(b.try_wait()) << "it ended with its message still shown";
    // The operator presses Enter on it: OK.
    press_enter_in(*message);
    auto code = wait_exit(b);
    ASSERT_TRUE(code) << "the second start did not end once its message was closed";
    EXPECT_EQ(*code, 0);
    std::string out, err;
    read_outputs_to_end(b, out, err);
    EXPECT_EQ(err, kAlreadyRunning);
  }

  // Spawns the program with its standard error kept for reading.
  std::unique_ptr<Process> spawn_keeping_stderr(std::vector<std::string> args, std::vector<std::string> env) {
    const std::string program = args.front();
    args.erase(args.begin());
    SpawnOptions o{program, std::move(args), std::move(env)};
    auto p = Process::spawn(o);
    EXPECT_TRUE(p) << p.error();
    return p ? std::move(p).value() : nullptr;
  }

  // The command line that runs the program as the other user, through `setpriv`: a copy of the
  // program in the test's home, as the repository may sit in a folder only root may enter.
  std::vector<std::string> as_other(const char* program) const {
    const fs::path copy = home_.path() / "bin" / fs::path(program).filename();
    if (!fs::exists(copy)) {
      fs::create_directories(copy.parent_path());
      fs::copy_file(program, copy);
      fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    }
    const std::string id = std::to_string(kOtherUser);
    return {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", copy.string()};
  }

  // start() for the other user (as_other).
  std::unique_ptr<Process> start_as_other(const char* program, std::vector<std::string> env) {
    auto command = as_other(program);
    return start(command[0].c_str(), std::move(env), std::vector<std::string>(command.begin() + 1, command.end()));
  }

  // `env` with the entry for `name` set to `value`.
  static std::vector<std::string> with(std::vector<std::string> env, const std::string& name, const std::string& value) {
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    env.push_back(name + "=" + value);
    return env;
  }
};

// Gives the folder and everything in it to the other user.
void give_to_other_user(const fs::path& dir) {
  ASSERT_EQ(::lchown(dir.c_str(), kOtherUser, kOtherUser), 0) << dir;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    ASSERT_EQ(::lchown(entry.path().c_str(), kOtherUser, kOtherUser), 0) << entry.path();
}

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
  ASSERT_NO_FATAL_FAILURE(expect_refused(b));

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


// Skips the test where it cannot run the program as another user: not root, or no `setpriv`
// (util-linux).
#define NEEDS_ANOTHER_USER()                                                     \
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the program as another user"; \
  if (auto found = find_program("setpriv", kSystemPath); !found) {               \
    HARNWICK_SKIP_FOR_MISSING_TOOL("setpriv", found.error());                    \
  }

// Without a bus, the lock file beside the settings may be one the user cannot open: another
// user's (a start under sudo leaves it so), a link to nothing, a folder. A second start for the
// same settings still waits and then says that the program is already running, and what the first
// one saves stays saved.
TEST_F(SingleInstance, ALockFileBesideTheSettingsThatCannotBeOpenedStillKeepsOneCopy) {
  NEEDS_ANOTHER_USER();
  ASSERT_NO_FATAL_FAILURE(make_stubs());
  const fs::path runtime = home_.path() / "runtime";  // the user's runtime folder, without a bus
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> cases = {
      {"another user's", [](const fs::path& lock) {
         write_file(lock, "");
         fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
       }},
      {"a link to nothing", [](const fs::path& lock) { fs::create_symlink("/nonexistent-harnwick-folder/lock", lock); }},
      {"a folder", [](const fs::path& lock) { fs::create_directory(lock); }},
  };
  int n = 0;
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE("the lock file is " + what);
    const fs::path config = home_.path() / ("config-" + std::to_string(++n));
    fs::create_directories(config / "com.zav.harnwick");
    ASSERT_NO_FATAL_FAILURE(give_to_other_user(home_.path()));
    const fs::path settings = config / "com.zav.harnwick" / "settings.json";
    make(fs::path(settings.string() + ".lock"));  // the test's own: root's
    const auto env = with(with(env_without_bus(), "XDG_CONFIG_HOME", config.string()), "XDG_RUNTIME_DIR", runtime.string());

    auto a = start_as_other(HARNWICK_PROBE, env);
    ASSERT_TRUE(a);
    PageChannel page_a(*a);
    ASSERT_EQ(page_a.wait_for(kDashboardUp, "true"), "true");

    auto b = spawn_keeping_stderr(as_other(HARNWICK_PROGRAM), env);
    ASSERT_TRUE(b);
    ASSERT_NO_FATAL_FAILURE(expect_refused(*b));

    ASSERT_EQ(page_a.eval("await window.__harnwick.invoke('save_callsign', {call: 'G4ABC'}); return true"), "true");
    EXPECT_NE(read_file(settings).find("\"G4ABC\""), std::string::npos) << read_file(settings);
    ASSERT_NO_FATAL_FAILURE(close_and_expect_exit_of(*a));
  }
}

// Where no lock can be had at all (the one beside the settings is a folder, and the runtime
// folder is another user's), the program runs and its page says that another copy could not be
// ruled out and why, beside the settings' own notice.
TEST_F(SingleInstance, WhereNoLockAtAllCanBeHadThePageSaysSo) {
  NEEDS_ANOTHER_USER();
  const fs::path folder = config_dir();
  fs::create_directories(folder);
  write_file(folder / "settings.json", "{ not json");
  ASSERT_NO_FATAL_FAILURE(give_to_other_user(home_.path()));
  fs::create_directory(folder / "settings.json.lock");  // the test's own: root's
  const fs::path runtime = home_.path() / "runtime";     // root's too, open to all but writable by root only
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  const auto env = with(user_env(), "XDG_RUNTIME_DIR", runtime.string());

  auto a = start_as_other(HARNWICK_PROBE, env);
  ASSERT_TRUE(a);
  PageChannel page(*a);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
  const std::string notice = "Harnwick could not rule out that another copy of it uses these settings, as no lock "
                             "could be taken (" + (runtime / "com.zav.harnwick").string() + ": Permission denied; " +
                             (folder / "settings.json.lock").string() +
                             ": Is a directory). Edits made in two copies at once overwrite each other.";
  const std::string text = page.eval("return document.body.innerText");
  EXPECT_NE(text.find(notice), std::string::npos) << text;
  EXPECT_NE(text.find("settings.json could not be read"), std::string::npos) << "the settings' own notice went:\n" << text;
  close_and_expect_exit_of(*a);
}

// The operator closes the program and starts it again in one motion: the new start comes while
// the first one is ending. The first one is held by SIGSTOP (until the new start has made its
// choice, or for 3 s) either from the moment its window goes, or from just before it takes the
// stop signal, so that the new start's request reaches it while it closes. The new start waits
// for it and shows its own window, with or without a bus.
TEST_F(SingleInstance, AStartWhileTheFirstIsClosingRuns) {
  ASSERT_NO_FATAL_FAILURE(make_stubs());
  USER_ON_PRIVATE_BUS(bus, env_with_bus);
  struct Case {
    bool with_bus;
    bool held_before_the_signal;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.with_bus ? "with a bus" : "without a bus") +
                 (c.held_before_the_signal ? ", held before the stop signal" : ", held once its window went"));
    const auto env = c.with_bus ? env_with_bus : env_without_bus();
    auto a = start(HARNWICK_PROGRAM, env);
    ASSERT_TRUE(a);
    const auto a_window = window_of(*a);
    ASSERT_TRUE(a_window);
    ASSERT_TRUE(wait_for_settings());

    if (c.held_before_the_signal) {
      ASSERT_EQ(::kill(a->pid(), SIGSTOP), 0);
      ASSERT_EQ(::kill(a->pid(), SIGTERM), 0);
    } else {
      XSelectInput(dpy_, *a_window, StructureNotifyMask);
      XSync(dpy_, False);
      ASSERT_EQ(::kill(a->pid(), SIGTERM), 0);
      const auto closed_deadline = Clock::now() + kExitLimit;
      for (XEvent ev; !XCheckTypedWindowEvent(dpy_, *a_window, UnmapNotify, &ev);) {
        ASSERT_LT(Clock::now(), closed_deadline) << "the first copy kept its window on SIGTERM";
        std::this_thread::sleep_for(1ms);
      }
      ASSERT_EQ(::kill(a->pid(), SIGSTOP), 0);
    }
    auto b = start(HARNWICK_PROGRAM, env);
    ASSERT_TRUE(b);
    const auto held_until = Clock::now() + 3s;
    while (Clock::now() < held_until && windows_of(b->pid()).empty() && !b->try_wait())
      std::this_thread::sleep_for(50ms);
    ASSERT_EQ(::kill(a->pid(), SIGCONT), 0);
    const auto a_code = wait_exit(*a);
    ASSERT_TRUE(a_code) << "the first copy did not end on SIGTERM";
    EXPECT_EQ(*a_code, 0);

    auto window = window_of(*b);
    ASSERT_TRUE(window) << "the new start ended without a window";
    EXPECT_EQ(window_type(*window), "_NET_WM_WINDOW_TYPE_NORMAL") << "the new start was refused";
    close_and_expect_exit_of(*b);
  }
}

// A second start that hands over to the running program over the bus writes nothing to the
// terminal, also when it reaches the settings through a linked configuration folder.
TEST_F(SingleInstance, AHandOverOverTheBusIsQuietAndFindsTheSettingsThroughLinks) {
  USER_ON_PRIVATE_BUS(bus, env);
  auto a = start(HARNWICK_PROGRAM, env);
  ASSERT_TRUE(a);
  ASSERT_TRUE(window_of(*a));
  ASSERT_TRUE(wait_for_settings());
  const fs::path linked = home_.path() / "linked-config";
  fs::create_directory_symlink(home_.path() / "config", linked);

  for (const auto& b_env : {env, with(env, "XDG_CONFIG_HOME", linked.string())}) {
    SCOPED_TRACE(b_env == env ? "the same path" : "through a linked folder");
    auto b = spawn_keeping_stderr({HARNWICK_PROGRAM}, b_env);
    ASSERT_TRUE(b);
    const auto code = wait_exit(*b);
    ASSERT_TRUE(code) << "the second start did not end";
    EXPECT_EQ(*code, 0);
    std::string out, err;
    read_outputs_to_end(*b, out, err);
    EXPECT_EQ(err, "");
  }
  EXPECT_EQ(windows_of(a->pid()).size(), 1u);
  close_and_expect_exit_of(*a);
}

}  // namespace
}  // namespace harnwick
