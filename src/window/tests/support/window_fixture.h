// The fixture of the window's end-to-end tests: the real program with real WebKitGTK on a
// virtual X server of the test executable's own, in a network namespace with only loopback.
// A fresh user (home, configuration, data and cache folders) per test; the real pointer through
// the X server's test extension; a channel into the page of `harnwick_probe` (PageChannel); the
// processes below the program, read from /proc.
//
// Header only: each window test executable includes it once.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "missing_tool.h"
#include "platform/process.h"
#include "test_files.h"

// Xlib last: its macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#undef Status

namespace harnwick {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline constexpr const char* kSystemPath = "/usr/sbin:/usr/bin:/sbin:/bin";
// Hang guards only: a loaded machine may take long to start WebKit under the sanitizers.
inline constexpr auto kStartLimit = 120s;
inline constexpr auto kExitLimit = 60s;

// The virtual X server (and the network namespace) shared by every test of the suite.
struct Display {
  std::unique_ptr<Process> xvfb;
  std::string name;  // ":N"
  std::string skip;
  std::string missing_tool;  // set with `skip` when an installed program is what is missing
};
inline Display* g_display = nullptr;

class WindowEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_display = new Display;
    // Loopback only, for this thread and everything it starts: nothing can reach another host.
    if (::unshare(CLONE_NEWNET) != 0) {
      g_display->skip = "no network namespace here";
      return;
    }
    SpawnOptions up{"ip", {"link", "set", "lo", "up"}, {std::string("PATH=") + kSystemPath}};
    auto ip = Process::spawn(up);
    if (!ip) {
      g_display->missing_tool = "ip";
      g_display->skip = ip.error();
      return;
    }
    if (ip.value()->wait() != 0) {
      g_display->skip = "loopback could not be brought up";
      return;
    }
    SpawnOptions x{"Xvfb", {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"},
                   {std::string("PATH=") + kSystemPath}};
    x.std_err = StdStream::null;
    auto xvfb = Process::spawn(x);
    if (!xvfb) {
      g_display->missing_tool = "Xvfb";
      g_display->skip = xvfb.error();
      return;
    }
    LineReader reader(xvfb.value()->stdout_fd());
    std::string number;
    if (reader.read_line(number, 30000) != LineReader::Status::line || number.empty()) {
      g_display->missing_tool = "Xvfb";
      g_display->skip = "it did not start";
      return;
    }
    g_display->xvfb = std::move(xvfb).value();
    g_display->name = ":" + number;
  }
  static void TearDownTestSuite() {
    delete g_display;  // stops the X server
    g_display = nullptr;
  }

  void SetUp() override {
    if (!g_display->missing_tool.empty()) HARNWICK_SKIP_FOR_MISSING_TOOL(g_display->missing_tool, g_display->skip);
    if (!g_display->skip.empty()) GTEST_SKIP() << g_display->skip;
    dpy_ = XOpenDisplay(g_display->name.c_str());
    ASSERT_NE(dpy_, nullptr);
    // A window can go between listing it and asking for its name (the program makes and destroys
    // a window of its own while it starts): the call then fails and the loop goes on, instead of
    // Xlib's default handler ending the test.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  }
  void TearDown() override {
    if (dpy_) XCloseDisplay(dpy_);
  }

  fs::path config_dir() const { return home_.path() / "config" / "com.zav.harnwick"; }

  // A fresh user: home, configuration, data and cache folders inside the test's own folder.
  std::vector<std::string> user_env() const {
    const auto h = home_.path().string();
    return {"HOME=" + h,
            "XDG_CONFIG_HOME=" + h + "/config",
            "XDG_DATA_HOME=" + h + "/data",
            "XDG_CACHE_HOME=" + h + "/cache",
            "DISPLAY=" + g_display->name,
            "NO_AT_BRIDGE=1",
            // GTK and WebKit keep caches for the process's life; only our own faults matter.
            "ASAN_OPTIONS=detect_leaks=0"};
  }

  std::unique_ptr<Process> start(const char* program, std::vector<std::string> env, std::vector<std::string> args = {}) {
    SpawnOptions o{program, std::move(args), std::move(env)};
    o.std_in = StdStream::pipe;
    o.std_err = StdStream::null;
    auto p = Process::spawn(o);
    EXPECT_TRUE(p) << p.error();
    return p ? std::move(p).value() : nullptr;
  }

  // The mapped top-level window with that title (hang guard kStartLimit).
  std::optional<Window> wait_for_window(const std::string& title = "Harnwick") {
    const auto deadline = Clock::now() + kStartLimit;
    while (Clock::now() < deadline) {
      Window root = DefaultRootWindow(dpy_), parent = 0, *children = nullptr;
      unsigned n = 0;
      std::optional<Window> found;
      if (XQueryTree(dpy_, root, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
          char* name = nullptr;
          XWindowAttributes attrs;
          if (XFetchName(dpy_, children[i], &name) && name) {
            if (name == title && XGetWindowAttributes(dpy_, children[i], &attrs) &&
                attrs.map_state == IsViewable)
              found = children[i];
            XFree(name);
          }
        }
        if (children) XFree(children);
      }
      if (found) return found;
      std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
  }

  // Closes the window as a window manager does: WM_DELETE_WINDOW through WM_PROTOCOLS.
  void close_window(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, w, False, NoEventMask, &ev);
    XFlush(dpy_);
  }

  // Where the window's top-left corner is on the screen.
  std::pair<int, int> screen_position(Window w) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
    return {x, y};
  }

  // The real pointer, moved by the X server's test extension as a user's mouse would be.
  void pointer_to(int x, int y) {
    XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
    XFlush(dpy_);
    std::this_thread::sleep_for(30ms);
  }
  void pointer_glide(int x0, int y0, int x1, int y1, int steps) {
    for (int i = 1; i <= steps; ++i) pointer_to(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
  }
  void button1(bool down) {
    XTestFakeButtonEvent(dpy_, 1, down ? True : False, CurrentTime);
    XFlush(dpy_);
    std::this_thread::sleep_for(100ms);
  }

  // Closes the program's window and expects a normal end (status 0).
  void close_and_expect_exit(Process& app) {
    auto window = wait_for_window();
    ASSERT_TRUE(window);
    close_window(*window);
    auto code = wait_exit(app);
    ASSERT_TRUE(code) << "the program did not end after its window was closed";
    EXPECT_EQ(*code, 0);
  }

  static std::optional<int> wait_exit(Process& p, std::chrono::seconds limit = kExitLimit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (auto code = p.try_wait()) return code;
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  // Processes still in the session the program led (its WebKit helpers, SSH clients ...).
  static int processes_in_session(pid_t session) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string text;
      if (!std::getline(stat, text)) continue;
      const auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(text.substr(close + 2));
      std::string state;
      long ppid = 0, pgrp = 0, sid = 0;
      rest >> state >> ppid >> pgrp >> sid;
      if (sid == session && state != "Z") ++count;
    }
    return count;
  }

  static bool wait_session_empty(pid_t session) {
    const auto deadline = Clock::now() + kExitLimit;
    while (Clock::now() < deadline) {
      if (processes_in_session(session) == 0) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  TempDir home_{"window"};
  ::Display* dpy_ = nullptr;
};

// Runs script in the page of a running probe and reads its answer.
class PageChannel {
 public:
  explicit PageChannel(Process& p) : p_(p), reader_(p.stdout_fd()) {}

  // The JSON of what the async function body returns, or "error ..." (hang guard 60 s).
  std::string eval(const std::string& body) {
    const std::string id = std::to_string(++next_);
    EXPECT_TRUE(p_.write_stdin(id + " " + body + "\n"));
    const auto deadline = Clock::now() + 60s;
    std::string line;
    while (Clock::now() < deadline) {
      if (reader_.read_line(line, 1000) != LineReader::Status::line) continue;
      if (line.rfind(id + " ", 0) != 0) continue;
      line.erase(0, id.size() + 1);
      if (line.rfind("ok ", 0) == 0) return line.substr(3);
      return line;
    }
    return "error no answer";
  }

  // Evaluates `body` until it returns `expected` (hang guard kStartLimit); the last answer.
  std::string wait_for(const std::string& body, const std::string& expected) {
    const auto deadline = Clock::now() + kStartLimit;
    std::string got;
    while (Clock::now() < deadline) {
      got = eval(body);
      if (got == expected) return got;
      std::this_thread::sleep_for(250ms);
    }
    return got;
  }

  // Evaluates `body` until it returns something other than null (hang guard kStartLimit).
  std::string wait_for_value(const std::string& body) {
    const auto deadline = Clock::now() + kStartLimit;
    std::string got;
    while (Clock::now() < deadline) {
      got = eval(body);
      if (got != "null") return got;
      std::this_thread::sleep_for(250ms);
    }
    return got;
  }

 private:
  Process& p_;
  LineReader reader_;
  int next_ = 0;
};

// The page has its first state once the top bar shows the build.
inline constexpr const char* kDashboardUp = "return document.body.innerText.includes('build 0.0.24')";

// One process below the program, named by its number and its start (a number can be reused).
struct Descendant {
  pid_t pid;
  std::string start;
  std::string name;
};

// "state", "ppid" and "start time" of /proc/PID/stat, with the process's name; none when gone.
struct ProcStat {
  char state;
  pid_t ppid;
  std::string start;
  std::string name;
};
inline std::optional<ProcStat> proc_stat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return std::nullopt;
  const auto open = text.find('(');
  const auto close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 2 >= text.size()) return std::nullopt;
  std::istringstream rest(text.substr(close + 2));
  ProcStat s{};
  s.name = text.substr(open + 1, close - open - 1);
  std::vector<std::string> fields;
  for (std::string f; rest >> f;) fields.push_back(f);
  if (fields.size() < 20) return std::nullopt;
  s.state = fields[0][0];
  s.ppid = static_cast<pid_t>(std::stol(fields[1]));
  s.start = fields[19];  // field 22 of the file: the start time
  return s;
}

inline std::vector<Descendant> descendants_of(pid_t root) {
  std::vector<std::pair<pid_t, ProcStat>> all;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::stol(name));
    if (auto s = proc_stat(pid)) all.emplace_back(pid, *s);
  }
  std::vector<Descendant> out;
  std::vector<pid_t> parents = {root};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    for (const auto& [pid, s] : all) {
      if (s.ppid != parent || s.state == 'Z') continue;
      out.push_back({pid, s.start, s.name});
      parents.push_back(pid);
    }
  }
  return out;
}

// Still running: the same process (same start), not a zombie.
inline bool still_running(const Descendant& d) {
  auto s = proc_stat(d.pid);
  return s && s->start == d.start && s->state != 'Z' && s->state != 'X';
}

inline bool all_named(const std::vector<Descendant>& list, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    bool found = false;
    for (const auto& d : list) found = found || d.name == name;
    if (!found) return false;
  }
  return true;
}

}  // namespace harnwick
