// Runs the built-in agent script under dash and under busybox sh (with busybox's own tools)
// against a fake Pi folder layout, the way the Pi's "sh -s" runs it: the script on standard
// input, its lines on standard output. A stub `sleep` first on PATH shortens the 5 s pass so
// later passes come quickly; everything else is the real script.
#include "hotspot-link/agent_script.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "missing_tool.h"
#include "platform/process.h"
#include "zav-hotspot-parser/log_time.h"

namespace harnwick {
namespace {

namespace fs = std::filesystem;

// A test gives up waiting for a line after this long (a failure bound, not a measurement).
constexpr int kLineTimeoutMs = 15000;

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
}

// Puts a whole file in place at once, with an optional modification time, so the running script
// never sees it half-written.
void place_file(const fs::path& p, const std::string& text,
                std::optional<fs::file_time_type> mtime = std::nullopt) {
  const fs::path tmp = p.parent_path() / (".tmp-" + p.filename().string());
  write_file(tmp, text);
  if (mtime) fs::last_write_time(tmp, *mtime);
  fs::rename(tmp, p);
}

void append_file(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::app);
  f << text;
}

std::string numbered_lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "M: 2026-12-14 06:00:00.000 log line " + std::to_string(i) + "\n";
  return s;
}

// Processes of a process group that have not ended (zombies do not count).
std::vector<pid_t> live_group_members(pid_t pgid) {
  std::vector<pid_t> out;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream f(entry.path() / "stat");
    std::string stat;
    std::getline(f, stat);
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0, pgrp = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3) continue;
    if (pgrp == pgid && state != 'Z') out.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return out;
}

enum class Shell { dash, busybox };

void PrintTo(Shell s, std::ostream* os) { *os << (s == Shell::dash ? "dash" : "busybox"); }

class AgentRun {
 public:
  AgentRun(Shell shell, const fs::path& root, const std::string& script, bool close_stdin = true,
           const std::vector<std::string>& extra_env = {}) {
    SpawnOptions o;
    if (shell == Shell::dash) {
      o.program = "/usr/bin/dash";
      o.args = {"-s"};
    } else {
      o.program = "/usr/bin/busybox";
      o.args = {"sh", "-s"};
    }
    std::string path = (root / "stub").string() + ":/usr/bin:/bin";
    if (shell == Shell::busybox) path = (root / "busybox").string() + ":" + path;
    for (const std::string& e : extra_env) {
      if (e.starts_with("PATH_FIRST=")) path = e.substr(11) + ":" + path;
    }
    o.extra_env = {"PATH=" + path,
                   "ZAV_LOG_DIR=" + (root / "log").string(),
                   "ZAV_ETC=" + (root / "etc").string(),
                   "ZAV_CFG=" + (root / "cfg").string(),
                   "TZ=JST-9",  // a Pi east of UTC
                   "LC_ALL=C"};
    for (const std::string& e : extra_env) {
      if (!e.starts_with("PATH_FIRST=")) o.extra_env.push_back(e);
    }
    o.std_in = StdStream::pipe;
    o.std_out = StdStream::pipe;
    o.std_err = StdStream::pipe;
    auto p = Process::spawn(o);
    if (!p) {
      ADD_FAILURE() << "cannot start the shell";
      return;
    }
    proc_ = std::move(p.value());
    pgid_ = proc_->pid();
    reader_ = std::make_unique<LineReader>(proc_->stdout_fd());
    EXPECT_TRUE(proc_->write_stdin(script));
    if (close_stdin) proc_->close_stdin();
  }

  ~AgentRun() { stop(); }

  bool started() const { return proc_ != nullptr; }
  Process& process() { return *proc_; }
  pid_t pgid() const { return pgid_; }

  // Reads lines until `until` (inclusive) and returns them; fails the test on a time-out.
  std::vector<std::string> read_until(const std::string& until) {
    std::vector<std::string> lines;
    std::string line;
    while (true) {
      const LineReader::Status s = reader_->read_line(line, kLineTimeoutMs);
      if (s != LineReader::Status::line) {
        ADD_FAILURE() << "no line \"" << until << "\" (stream status " << static_cast<int>(s) << ")";
        return lines;
      }
      all_.push_back(line);
      lines.push_back(line);
      if (line == until) return lines;
    }
  }

  // The next `n` heartbeat groups, each up to and including its "#HB".
  std::vector<std::string> read_passes(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
      auto more = read_until("#HB");
      lines.insert(lines.end(), more.begin(), more.end());
    }
    return lines;
  }

  const std::vector<std::string>& all_lines() const { return all_; }

  // What the shell wrote to its error output so far (it must stay empty).
  std::string drain_stderr() {
    std::string err;
    LineReader r(proc_->stderr_fd());
    std::string line;
    while (r.read_line(line, 0) == LineReader::Status::line) err += line + "\n";
    return err;
  }

  // Waits until the shell has ended by itself (bounded) and returns its exit code.
  std::optional<int> wait_for_exit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLineTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto code = proc_->try_wait()) return code;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  // Waits (bounded) until no process of the group is left.
  bool group_gone() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLineTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (live_group_members(pgid_).empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Ends the shell and everything it started, by its process group.
  void stop() {
    if (!proc_) return;
    proc_->terminate();
    proc_->wait();
    if (!live_group_members(pgid_).empty()) ::kill(-pgid_, SIGKILL);
    proc_.reset();
  }

 private:
  std::unique_ptr<Process> proc_;
  std::unique_ptr<LineReader> reader_;
  pid_t pgid_ = -1;
  std::vector<std::string> all_;
};

class AgentScript : public ::testing::TestWithParam<Shell> {
 protected:
  void SetUp() override {
    ignore_sigpipe();
    for (const char* tool : {"dash", "busybox"}) {
      const std::string path = std::string("/usr/bin/") + tool;
      if (access(path.c_str(), X_OK) != 0) HARNWICK_SKIP_FOR_MISSING_TOOL(tool, path + " is not there");
    }
    char tmpl[] = "/tmp/harnwick-agent-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (const char* d : {"log", "etc", "cfg", "stub", "busybox"}) fs::create_directory(root_ / d);
    write_file(root_ / "stub" / "sleep", "#!/bin/sh\nexec /bin/sleep 0.2\n");
    fs::permissions(root_ / "stub" / "sleep", fs::perms::owner_all);
    for (const char* tool : {"ls", "grep", "sed", "awk", "head", "tail", "cut", "cat", "wc", "date", "df", "kill"}) {
      fs::create_symlink("/usr/bin/busybox", root_ / "busybox" / tool);
    }
  }

  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

  // A Pi-Star layout with configuration, lists and a log.
  void write_pi_files() {
    write_file(cfg("mmdvmhost"),
               "[General]\nCallsign=M0ABC\nAddress=wrong\n[Info]\nRXFrequency=430800000\n"
               "TXFrequency=438000000  \n[DMR Network]\nEnable=1\nAddress=44.131.4.1\nPassword=secret\n"
               "[DMR]\nAddress=also-wrong\n");
    write_file(cfg("ysfgateway"), "[General]\nStartup=wrong\n[Network]\nStartup=UK-Fusion\n");
    write_file(etc("DMR_Hosts.txt"),
               "# BM_2341_UK 0000 44.131.4.1 commented\n"
               "BM_2341_UK\t0000\t44.131.4.1\tpassw0rd\t62031\n"
               "BM_Second 0000 44.131.4.1 x 62031\n");
    write_file(etc("TGList_BM.txt"), "# id;kind;name\n91;0;World Wide;;\n2350;0;UK Wide");  // last row unended
    write_file(log("MMDVM-2026-12-14.log"), numbered_lines(1, 5000));
    write_file(log("YSFGateway-2026-12-14.log"),
               "M: 2026-12-14 05:00:00.000 Opening YSF network\n"
               "M: 2026-12-14 05:00:01.000 Linked to UK-Fusion\n"
               "M: 2026-12-14 05:00:02.000 Nothing here\n");
  }

  std::string run_script() const { return std::string(agent_script_text()); }
  fs::path cfg(const char* n) const { return root_ / "cfg" / n; }
  fs::path etc(const char* n) const { return root_ / "etc" / n; }
  fs::path log(const std::string& n) const { return root_ / "log" / n; }

  fs::path root_;
};

TEST_P(AgentScript, FirstPassPrintsConfigurationReplayAndStatus) {
  write_pi_files();
  AgentRun run(GetParam(), root_, run_script());
  ASSERT_TRUE(run.started());
  const std::vector<std::string> lines = run.read_until("#HB");
  const std::time_t now = std::time(nullptr);

  const std::string file = log("MMDVM-2026-12-14.log").string();
  std::vector<std::string> expected = {
      "#CFG dmr_address=44.131.4.1",
      "#DMRHOST BM_2341_UK\t0000\t44.131.4.1\tpassw0rd\t62031",
      "#CFG RXFrequency=430800000",
      "#CFG TXFrequency=438000000  ",
      "#CFG ysf_startup=UK-Fusion",
      "#TG # id;kind;name",
      "#TG 91;0;World Wide;;",
      "#TG 2350;0;UK Wide",
      "#FILE " + file,
  };
  for (int i = 4801; i <= 5000; ++i) expected.push_back("M: 2026-12-14 06:00:00.000 log line " + std::to_string(i));
  expected.push_back("#LIVE");
  ASSERT_GE(lines.size(), expected.size() + 4);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);

  // "#DATE" is the Pi's clock in UTC, whatever the Pi's zone (JST here, UTC+9).
  const std::string& date = lines[expected.size()];
  ASSERT_TRUE(std::regex_match(date, std::regex("#DATE \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.000"))) << date;
  const auto pi = LogTime::parse(date.substr(6));
  ASSERT_TRUE(pi);
  EXPECT_LT(std::llabs(pi->to_epoch_ms() / 1000 - static_cast<long long>(now)), 120) << date;

  const std::string& health = lines[expected.size() + 1];
  EXPECT_TRUE(std::regex_match(health, std::regex("#HEALTH temp=\\d* load=[0-9.]+ up=\\d+ mem=\\d+ disk=\\d+")))
      << health;
  EXPECT_EQ(lines[expected.size() + 2], "#YSFLINK M: 2026-12-14 05:00:01.000 Linked to UK-Fusion");
  EXPECT_EQ(lines[expected.size() + 3], "#HB");
  EXPECT_EQ(lines.size(), expected.size() + 4);

  // New log lines come from the follower, once; the next passes print no link line again.
  append_file(log("MMDVM-2026-12-14.log"), numbered_lines(5001, 5003));
  std::vector<std::string> later;
  for (int pass = 0; pass < 50 && std::count_if(later.begin(), later.end(), [](const std::string& l) {
                                     return l.find("log line") != std::string::npos;
                                   }) < 3;
       ++pass) {
    auto more = run.read_until("#HB");
    if (more.empty()) break;
    later.insert(later.end(), more.begin(), more.end());
  }
  auto more = run.read_passes(2);
  later.insert(later.end(), more.begin(), more.end());
  std::vector<std::string> log_lines;
  for (const auto& l : later) {
    if (l.find("log line") != std::string::npos) log_lines.push_back(l);
    EXPECT_FALSE(l.starts_with("#YSFLINK") || l.starts_with("#FILE") || l.starts_with("#CFG") || l.starts_with("#TG"))
        << l;
  }
  EXPECT_EQ(log_lines, (std::vector<std::string>{"M: 2026-12-14 06:00:00.000 log line 5001",
                                                 "M: 2026-12-14 06:00:00.000 log line 5002",
                                                 "M: 2026-12-14 06:00:00.000 log line 5003"}));
  EXPECT_EQ(run.drain_stderr(), "");
}

TEST_P(AgentScript, LogsAppearRotateAndLinkLinesChange) {
  // No configuration at all, no log yet: only the pass lines, "#NOLOG" first.
  AgentRun run(GetParam(), root_, run_script());
  ASSERT_TRUE(run.started());
  std::vector<std::string> first = run.read_until("#HB");
  const std::string nolog = "#NOLOG " + (root_ / "log").string();
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[0], nolog);
  EXPECT_TRUE(first[1].starts_with("#DATE "));
  EXPECT_TRUE(first[2].starts_with("#HEALTH temp="));
  EXPECT_EQ(first[3], "#HB");
  EXPECT_EQ(run.read_until("#HB").front(), nolog);

  // A short log appears: all 50 lines are replayed.
  // Modification times whole seconds apart: busybox's `ls -t` compares whole seconds only.
  const auto now = fs::file_time_type::clock::now();
  place_file(log("YSFGateway-2026-12-13.log"), "M: 2026-12-13 23:00:00.000 Linked to Old-Room\n",
             now - std::chrono::minutes(10));
  place_file(log("MMDVM-2026-12-14.log"), numbered_lines(1, 50));
  std::vector<std::string> pass;
  do {
    pass = run.read_until("#HB");
  } while (!pass.empty() && pass.front() == nolog);
  ASSERT_GE(pass.size(), 56u);
  EXPECT_EQ(pass[0], "#FILE " + log("MMDVM-2026-12-14.log").string());
  EXPECT_EQ(pass[1], "M: 2026-12-14 06:00:00.000 log line 1");
  EXPECT_EQ(pass[50], "M: 2026-12-14 06:00:00.000 log line 50");
  EXPECT_EQ(pass[51], "#LIVE");
  EXPECT_EQ(pass[54], "#YSFLINK M: 2026-12-13 23:00:00.000 Linked to Old-Room");

  // The newest of the gateway logs has the last word, and an emptied link line prints once.
  place_file(log("YSFGateway-2026-12-14.log"), "M: 2026-12-14 06:00:00.000 Unlinked from Old-Room\nnoise\n", now);
  auto sees = [&](const std::string& want) {
    for (int i = 0; i < 50; ++i) {
      for (const auto& l : run.read_until("#HB")) {
        if (l == want) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(sees("#YSFLINK M: 2026-12-14 06:00:00.000 Unlinked from Old-Room"));
  fs::remove(log("YSFGateway-2026-12-13.log"));
  fs::remove(log("YSFGateway-2026-12-14.log"));
  EXPECT_TRUE(sees("#YSFLINK "));
  for (const auto& l : run.read_passes(2)) EXPECT_FALSE(l.starts_with("#YSFLINK")) << l;

  // A newer log (a new day): a second "#FILE" ... "#LIVE" with its replay; the old follower
  // stops, so a line added to the old file is not passed on.
  const auto later = fs::file_time_type::clock::now() + std::chrono::hours(1);
  place_file(log("MMDVM-2026-12-15.log"), "M: 2026-12-15 00:00:00.000 new day\n", later);
  EXPECT_TRUE(sees("#FILE " + log("MMDVM-2026-12-15.log").string()));
  // Keep the new file the newest throughout: the old one is set back at once after its line.
  append_file(log("MMDVM-2026-12-14.log"), "M: 2026-12-14 23:59:59.999 late line\n");
  fs::last_write_time(log("MMDVM-2026-12-14.log"), later - std::chrono::hours(3));
  append_file(log("MMDVM-2026-12-15.log"), "M: 2026-12-15 00:00:01.000 second line\n");
  fs::last_write_time(log("MMDVM-2026-12-15.log"), later);
  EXPECT_TRUE(sees("M: 2026-12-15 00:00:01.000 second line"));
  for (const auto& l : run.read_passes(2)) EXPECT_NE(l, "M: 2026-12-14 23:59:59.999 late line");
  const auto& all = run.all_lines();
  EXPECT_EQ(std::count(all.begin(), all.end(), "M: 2026-12-14 23:59:59.999 late line"), 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), "M: 2026-12-15 00:00:00.000 new day"), 1);
  EXPECT_EQ(run.drain_stderr(), "");
}

TEST_P(AgentScript, ALineWrittenDuringTheReplayComesOnceFromTheFollower) {
  // A `head` that, right after the replay has been read from the log, appends one line to it:
  // the line was not counted, so only the follower may pass it on, and exactly once.
  write_pi_files();
  const fs::path hook = root_ / "hook";
  fs::create_directory(hook);
  write_file(hook / "head",
             "#!/bin/sh\n"
             "$ZAV_TEST_REAL_HEAD \"$@\"\n"
             "rc=$?\n"
             "case \"$*\" in *MMDVM-*.log*)\n"
             "  if [ ! -e \"$ZAV_TEST_ONCE\" ]; then : >\"$ZAV_TEST_ONCE\"; "
             "printf 'M: 2026-12-14 07:00:00.000 written during the replay\\n' >>\"$ZAV_TEST_LOG\"; fi ;;\n"
             "esac\n"
             "exit $rc\n");
  fs::permissions(hook / "head", fs::perms::owner_all);
  AgentRun run(GetParam(), root_, run_script(), true,
               {"PATH_FIRST=" + hook.string(),
                GetParam() == Shell::dash ? "ZAV_TEST_REAL_HEAD=/usr/bin/head" : "ZAV_TEST_REAL_HEAD=/usr/bin/busybox head",
                "ZAV_TEST_ONCE=" + (root_ / "appended").string(),
                "ZAV_TEST_LOG=" + log("MMDVM-2026-12-14.log").string()});
  ASSERT_TRUE(run.started());
  const auto first = run.read_until("#LIVE");
  ASSERT_TRUE(fs::exists(root_ / "appended")) << "the replay did not go through the hook";
  EXPECT_EQ(first.end()[-2], "M: 2026-12-14 06:00:00.000 log line 5000");
  const std::string written = "M: 2026-12-14 07:00:00.000 written during the replay";
  for (int pass = 0; pass < 50 && std::count(run.all_lines().begin(), run.all_lines().end(), written) == 0; ++pass) {
    run.read_until("#HB");
  }
  run.read_passes(2);
  EXPECT_EQ(std::count(run.all_lines().begin(), run.all_lines().end(), written), 1);
}

TEST_P(AgentScript, ALogLineWrittenInTwoPiecesArrivesWhole) {
  // MMDVMHost's line reaches the file in two writes, with status groups of the script's own
  // between them: the line comes whole, once, and no status line is glued into it.
  write_pi_files();
  AgentRun run(GetParam(), root_, run_script());
  ASSERT_TRUE(run.started());
  run.read_until("#LIVE");
  run.read_until("#HB");
  const std::string head = "M: 2026-12-14 07:00:00.000 DMR Slot 2, received network ";
  const std::string rest = "voice header from M0ABC to TG 91";
  append_file(log("MMDVM-2026-12-14.log"), head);
  run.read_passes(3);
  append_file(log("MMDVM-2026-12-14.log"), rest + "\n");
  run.read_passes(3);
  for (const std::string& l : run.all_lines()) {
    const bool ours = l.starts_with("#");
    const bool logged = l.starts_with("M: 2026-12-14 ");
    EXPECT_TRUE(ours || logged) << l;
    if (ours) {
      EXPECT_EQ(l.find("M: 2026"), l.starts_with("#YSFLINK ") ? 9u : std::string::npos) << l;
    }
  }
  EXPECT_EQ(std::count(run.all_lines().begin(), run.all_lines().end(), head + rest), 1);

  // Stopped with its output gone, the follower leaves no process behind.
  const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(devnull, 0);
  ::dup3(devnull, run.process().stdout_fd(), O_CLOEXEC);
  ::close(devnull);
  EXPECT_EQ(run.wait_for_exit(), 0);
  EXPECT_TRUE(run.group_gone()) << "a process of the script was left behind";
}

TEST_P(AgentScript, MissingOrUnmatchedConfiguration) {
  // An address no host row holds gives the address line only; a section without the key
  // gives nothing; a value after the section's end is not read.
  write_file(cfg("mmdvmhost"), "[DMR Network]\nEnable=1\n[Info]\nRXFrequency=\nTXFrequency=438000000\n");
  write_file(cfg("ysfgateway"), "[Network]\n[Other]\nStartup=Wrong\n");
  write_file(etc("DMR_Hosts.txt"), "BM_2341_UK 0000 44.131.4.1 pw 62031\n");
  {
    AgentRun run(GetParam(), root_, run_script());
    ASSERT_TRUE(run.started());
    const auto lines = run.read_until("#HB");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "#CFG TXFrequency=438000000");
    EXPECT_TRUE(lines[1].starts_with("#NOLOG ")) << lines[1];
  }
  write_file(cfg("mmdvmhost"), "[DMR Network]\nAddress=-v\n");  // a value that looks like an option
  write_file(etc("DMR_Hosts.txt"), "Host_A 0000 10.0.0.1 pw 1\n#Host_B -v\nHost_C 0000 x-v pw 1\n");
  {
    AgentRun run(GetParam(), root_, run_script());
    ASSERT_TRUE(run.started());
    const auto lines = run.read_until("#HB");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "#CFG dmr_address=-v");
    EXPECT_EQ(lines[1], "#DMRHOST Host_C 0000 x-v pw 1");
    EXPECT_TRUE(lines[2].starts_with("#NOLOG ")) << lines[2];
    EXPECT_EQ(run.drain_stderr(), "");
  }
}

TEST_P(AgentScript, TalkgroupListIsCutAt40000Rows) {
  std::string rows;
  for (int i = 1; i <= 40005; ++i) rows += std::to_string(i) + ";0;TG" + std::to_string(i) + "\n";
  write_file(etc("TGList_BM.txt"), rows);
  AgentRun run(GetParam(), root_, run_script());
  ASSERT_TRUE(run.started());
  const auto lines = run.read_until("#HB");
  const auto tg = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("#TG "); });
  EXPECT_EQ(tg, 40000);
  EXPECT_EQ(lines[39999], "#TG 40000;0;TG40000");
}

TEST_P(AgentScript, EndsWithItsFollowerWhenTheOutputCloses) {
  write_pi_files();
  AgentRun run(GetParam(), root_, run_script());
  ASSERT_TRUE(run.started());
  run.read_until("#HB");
  ASSERT_GE(live_group_members(run.pgid()).size(), 2u);  // the shell and its follower
  // The program went away: our read end closes (a /dev/null takes its number until the
  // Process closes it).
  const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(devnull, 0);
  ::dup3(devnull, run.process().stdout_fd(), O_CLOEXEC);
  ::close(devnull);
  EXPECT_EQ(run.wait_for_exit(), 0);
  EXPECT_TRUE(run.group_gone()) << "a process of the script was left behind";
}

TEST_P(AgentScript, EndsWithItsFollowerOnHangUpOrTermination) {
  write_pi_files();
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    AgentRun run(GetParam(), root_, run_script());
    ASSERT_TRUE(run.started());
    run.read_until("#HB");
    ::kill(run.process().pid(), sig);
    EXPECT_EQ(run.wait_for_exit(), 0);
    EXPECT_TRUE(run.group_gone()) << "a process of the script was left behind";
  }
}

TEST_P(AgentScript, AHalfReceivedScriptDoesNothing) {
  write_pi_files();
  std::string script = run_script();
  ASSERT_TRUE(script.ends_with("\nzav_main\n"));
  script.resize(script.size() - std::string("zav_main\n").size());
  AgentRun run(GetParam(), root_, script);
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.wait_for_exit(), 0);
  std::string line;
  LineReader r(run.process().stdout_fd());
  EXPECT_EQ(r.read_line(line, kLineTimeoutMs), LineReader::Status::end) << line;
  EXPECT_EQ(run.drain_stderr(), "");

  // Cut after any other line that is not indented (inside a function every cut is a syntax
  // error anyway), and in the middle of it: the shell ends without printing anything.
  const std::string whole = run_script();
  int cuts = 0;
  std::size_t start = 0;
  for (std::size_t nl = whole.find('\n'); nl + 1 < whole.size(); start = nl + 1, nl = whole.find('\n', start)) {
    if (nl == start || whole[start] == ' ') continue;
    for (std::size_t cut : {start + (nl - start) / 2, nl + 1}) {
      SCOPED_TRACE(whole.substr(0, cut));
      ++cuts;
      AgentRun part(GetParam(), root_, whole.substr(0, cut));
      ASSERT_TRUE(part.started());
      EXPECT_TRUE(part.wait_for_exit().has_value());
      LineReader out(part.process().stdout_fd());
      EXPECT_EQ(out.read_line(line, kLineTimeoutMs), LineReader::Status::end) << line;
    }
  }
  EXPECT_GE(cuts, 20);  // the loop did look at the script
}

TEST_P(AgentScript, NothingReadsTheScriptsInput) {
  // Whatever follows the script on its input is never run or swallowed into a line.
  write_pi_files();
  AgentRun run(GetParam(), root_, run_script() + "printf 'INJECTED\\n'\n", false);
  ASSERT_TRUE(run.started());
  run.read_passes(2);
  run.process().close_stdin();
  run.read_passes(1);
  for (const auto& l : run.all_lines()) EXPECT_EQ(l.find("INJECTED"), std::string::npos) << l;
}

INSTANTIATE_TEST_SUITE_P(Shells, AgentScript, ::testing::Values(Shell::dash, Shell::busybox),
                         [](const auto& info) { return info.param == Shell::dash ? "dash" : "busybox"; });

TEST(AgentScriptText, IsTheShippedScript) {
  const std::string_view s = agent_script_text();
  EXPECT_TRUE(s.ends_with("\nzav_main\n"));
  EXPECT_NE(s.find("date -u '+%Y-%m-%d %H:%M:%S'"), std::string_view::npos);
  EXPECT_EQ(s.find('\r'), std::string_view::npos);
}

}  // namespace
}  // namespace harnwick
