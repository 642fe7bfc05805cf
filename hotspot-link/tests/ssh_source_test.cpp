/*
 * Tests SshSource by putting a scripted `ssh` first on the child's PATH and reading back what it
 * recorded: its arguments, its standard input, and the pid files it writes when told to hang. Each
 * test gets a fresh temporary folder holding the script, a key file whose path contains spaces,
 * and the files that steer the script (stdout, stderr, code, hang). A session runs through
 * SshSource::run with a StopFlag, and the tests check the SessionResult, the lines handed to the
 * callback and the files left behind. The last tests stop sessions from another thread through the
 * Killer and drive ChildSlot and put_child with a real `sleep` process.
 */
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "hotspot-link/ssh_source.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "hotspot-link/agent_script.h"
#include "hotspot-link/hotspot_workers.h"

namespace harnwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A stand-in `ssh` first on the child's PATH. It records its arguments and its standard input,
// prints canned output and error output, and then exits with a code or hangs.
constexpr const char* kStandIn = R"SH(#!/bin/sh
d="$FAKE_SSH_DIR"
for a in "$@"; do printf '%s\n' "$a"; done > "$d/args.tmp"
mv "$d/args.tmp" "$d/args"
cat > "$d/stdin"
[ -f "$d/stderr" ] && cat "$d/stderr" >&2
[ -f "$d/stdout" ] && cat "$d/stdout"
if [ -f "$d/hang" ]; then
  echo $$ > "$d/pid"
  sleep 300 &
  echo $! > "$d/grandchild"
  wait
fi
exit "$(cat "$d/code" 2>/dev/null || echo 0)"
)SH";

// The scripted ssh finds this test's folder through FAKE_SSH_DIR, so no two tests share its state
// files.
class SshSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With SIGPIPE ignored, writing to a pipe whose reader has gone gives an error instead of
    // ending the test binary.
    ignore_sigpipe();
    char tmpl[] = "/tmp/harnwick-ssh-XXXXXX";
    // mkdtemp fills in the X's in place, so tmpl then holds the created folder's path.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    write("ssh", kStandIn);
    // The script must be executable to be found as `ssh` through PATH.
    fs::permissions(dir_ / "ssh", fs::perms::owner_all);
    // Both the folder and the file name contain a space, so the argument tests can check that the
    // key path reaches ssh as one argument.
    key_ = dir_ / "my keys" / "zav harnwick";
    fs::create_directories(key_.parent_path());
    // The key file only has to exist: SshSource checks for it before starting ssh, and the
    // scripted ssh never reads it.
    write("my keys/zav harnwick", "not really a key\n");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) {
    // Binary mode keeps \r and bytes that are not UTF-8 exactly as given.
    std::ofstream f(dir_ / name, std::ios::binary);
    f << text;
  }
  // A missing file reads as an empty string; the stray-process test relies on this when "escaped"
  // was never written.
  std::string read(const std::string& name) {
    std::ifstream f(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // The script prints one argument per line, so each line read back is one argument.
  std::vector<std::string> args() {
    std::vector<std::string> out;
    std::istringstream in(read("args"));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  // Without a port, the expected arguments carry no -p.
  HotspotConfig config(std::optional<std::uint16_t> port = std::nullopt) {
    HotspotConfig c;
    c.id = "pi";
    c.name = "Shack Pi";
    c.host = "192.168.1.50";
    c.user = "pi-star";
    c.port = port;
    return c;
  }

  std::unique_ptr<SshSource> source(HotspotConfig c, std::string script = "echo hello\n") {
    auto s = std::make_unique<SshSource>(std::move(c), key_, std::move(script));
    // The test folder comes first on PATH so the scripted ssh is found before any real client.
    s->set_extra_env({"PATH=" + dir_.string() + ":/usr/bin:/bin", "FAKE_SSH_DIR=" + dir_.string()});
    return s;
  }

  // Runs one session to its end; returns the result and collects the lines.
  SessionResult run(SshSource& s, std::vector<std::string>& lines) {
    // A fresh, unset flag lets the session run until the client ends by itself.
    StopFlag stop{false};
    return s.run(stop, [&](const std::string& l) { lines.push_back(l); });
  }

  fs::path dir_;
  fs::path key_;
};

// The exact list SshSource must build: non-interactive options, -i with the key, -p only when a
// port is set, then -- so the destination can't be read as an option, and `sh -s` so the remote
// shell reads the script from standard input.
std::vector<std::string> expected_args(const std::string& key, std::optional<std::string> port) {
  std::vector<std::string> a = {"-T", "-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes", "-o",
                                "StrictHostKeyChecking=accept-new", "-o", "ConnectTimeout=10", "-o",
                                "ServerAliveInterval=15", "-o", "ServerAliveCountMax=3", "-o", "LogLevel=ERROR",
                                "-i", key};
  if (port) {
    a.push_back("-p");
    a.push_back(*port);
  }
  for (const char* s : {"--", "pi-star@192.168.1.50", "sh", "-s"}) a.push_back(s);
  return a;
}

TEST_F(SshSourceTest, ArgumentsWithAndWithoutPortAndTheScriptOnStdin) {
  std::vector<std::string> lines;
  auto s = source(config(), "script line 1\nscript line 2\n");
  // ssh_args() is checked on its own and again against what the client actually received.
  EXPECT_EQ(s->ssh_args(), expected_args(key_.string(), std::nullopt));
  run(*s, lines);
  // The key path with its spaces is one argument, unchanged.
  EXPECT_EQ(args(), expected_args(key_.string(), std::nullopt));
  EXPECT_EQ(read("stdin"), "script line 1\nscript line 2\n");

  auto p = source(config(2222));
  run(*p, lines);
  EXPECT_EQ(args(), expected_args(key_.string(), "2222"));
}

TEST_F(SshSourceTest, BuiltInScriptIsSentUnchanged) {
  // Built without a script, so the agent script from agent_script_text() is what goes to ssh's
  // standard input.
  SshSource s(config(), key_);
  s.set_extra_env({"PATH=" + dir_.string() + ":/usr/bin:/bin", "FAKE_SSH_DIR=" + dir_.string()});
  std::vector<std::string> lines;
  run(s, lines);
  EXPECT_EQ(read("stdin"), std::string(agent_script_text()));
}

TEST_F(SshSourceTest, LinesArriveWithoutLineEndsAndLossilyDecoded) {
  // Only \n ends a line, and a \r just before it is dropped: the lone \r in "a\rb" stays, the
  // empty line arrives as "", the unterminated "last\r" is still delivered with its \r, and the
  // byte after "Caf" becomes the replacement character U+FFFD.
  write("stdout", std::string("#HB\r\na\rb\r\n\n#TG 1;Caf\xe9 Bar\r\nlast\r"));
  // Exit code 0, yet the result is still a dropped-link failure, because any end of the client
  // that the stop flag did not cause counts as one.
  write("code", "0");
  std::vector<std::string> lines;
  auto s = source(config());
  SessionResult r = run(*s, lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"#HB", "a\rb", "", "#TG 1;Caf\xEF\xBF\xBD Bar", "last\r"}));
  // The client ended by itself after lines: the link dropped.
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->message, "Connection to the Pi dropped.");
  EXPECT_EQ(r->kind, FailureKind::dropped);
}

TEST_F(SshSourceTest, ErrorTailKeepsTheLastTwentyLines) {
  std::string err = "pi-star@192.168.1.50: Permission denied (publickey).\r\n";
  // Twenty-five stderr lines in all, so the first, the permission phrase, falls outside the last
  // 20 that are searched.
  for (int i = 1; i <= 24; ++i) err += "noise " + std::to_string(i) + "\r\n";
  write("stderr", err);
  write("code", "255");
  std::vector<std::string> lines;
  auto s = source(config());
  SessionResult r = run(*s, lines);
  ASSERT_TRUE(r.has_value());
  // The phrase was the first of 25 lines: no longer seen.
  EXPECT_EQ(r->message, "ssh said: noise 24");
  EXPECT_EQ(r->kind, FailureKind::other);

  // Within the last 20 it counts, also after a line that is not UTF-8.
  err = "noise\n";
  // Twenty-one lines: "noise", 18 lines that are not UTF-8, the phrase and one more, which puts
  // the phrase second from the end and inside the last 20.
  for (int i = 0; i < 18; ++i) err += "x\xff\xfe y\n";
  err += "pi-star@192.168.1.50: Permission denied (publickey).\n";
  err += "x\xff\n";
  write("stderr", err);
  r = run(*s, lines);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->kind, FailureKind::auth);
}

// Exit code 255 with no stderr at all falls back to the plain exit-code message, with kind other.
TEST_F(SshSourceTest, ExitCodeWithoutAnyOutput) {
  write("code", "255");
  std::vector<std::string> lines;
  auto s = source(config());
  SessionResult r = run(*s, lines);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->message, "ssh ended (exit code 255).");
  EXPECT_EQ(r->kind, FailureKind::other);
  EXPECT_TRUE(lines.empty());
}

TEST_F(SshSourceTest, MissingClientProgram) {
  auto s = source(config());
  // Replacing the extra environment drops the test folder from PATH, so spawning fails with ENOENT
  // and the result is start_failed rather than an exit code.
  s->set_extra_env({"PATH=" + (dir_ / "my keys").string()});  // holds no ssh
  std::vector<std::string> lines;
  SessionResult r = run(*s, lines);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->message,
            "Could not start 'ssh' (No such file or directory). Install the openssh-client package with your "
            "system's package manager.");
  EXPECT_EQ(r->kind, FailureKind::start_failed);
}

TEST_F(SshSourceTest, MissingKeyFileIsAuthAndStartsNothing) {
  fs::remove(key_);
  std::vector<std::string> lines;
  auto s = source(config());
  SessionResult r = run(*s, lines);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->message, "No SSH key found at " + key_.string() + ". Create it with the key setup help.");
  EXPECT_EQ(r->kind, FailureKind::auth);
  // No "args" file proves the client was never started: the key is checked first.
  EXPECT_FALSE(fs::exists(dir_ / "args"));
}

TEST_F(SshSourceTest, StopFlagSetOnEntryStartsNothing) {
  auto s = source(config());
  StopFlag stop{true};
  SessionResult r = s->run(stop, [](const std::string&) {});
  // An empty SessionResult is how run reports a stop rather than a failure.
  EXPECT_FALSE(r.has_value());
  EXPECT_FALSE(fs::exists(dir_ / "args"));
}

TEST_F(SshSourceTest, InvalidConfigurationIsRetriedWithItsMessage) {
  HotspotConfig c = config();
  // A name made only of spaces is rejected before any ssh starts.
  c.name = "   ";
  auto s = source(c);
  // Through the hotspot worker with an injected clock: every session shows the message again.
  StopFlag stop{false};
  std::vector<std::chrono::nanoseconds> waits;
  WorkerClock clock{[] { return std::chrono::steady_clock::time_point{}; },
                    [&](const StopFlag&, std::chrono::nanoseconds d) {
                      waits.push_back(d);
                      // The clock always reads the epoch; the sleep records each wait and returns
                      // true twice, then false, so the worker makes three attempts with doubling
                      // waits and ends after the third.
                      return waits.size() < 3;
                    }};
  auto engine = make_shared_state<HotspotEngine>(c, false);
  std::vector<HotspotView> views;
  run_hotspot_worker(engine, *s, stop, HotspotUpdateCallback([&](HotspotView v) { views.push_back(v); }),
                     RunnerTiming{}, clock);
  EXPECT_EQ(waits, (std::vector<std::chrono::nanoseconds>{2s, 4s, 8s}));
  // Two views per attempt, three attempts; the second of each pair carries the configuration
  // message.
  ASSERT_EQ(views.size(), 6u);
  for (int i : {1, 3, 5}) {
    EXPECT_EQ(views[i].link, LinkState::Offline);
    EXPECT_EQ(views[i].link_detail, "Give the hotspot a name.");
    EXPECT_FALSE(views[i].auth_failed);
  }
  EXPECT_FALSE(fs::exists(dir_ / "args"));
}

// Signal 0 only probes; ESRCH means no such process, and since a zombie still counts as existing,
// a true result means the process was also reaped.
bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST_F(SshSourceTest, StopDuringASessionEndsItAndReapsTheClient) {
  write("stdout", "#HB\n");
  // With "hang" present, the script records its pid, starts a background sleep, records that pid
  // and waits on it.
  write("hang", "");
  auto s = source(config());
  Killer kill = s->killer();
  StopFlag stop{false};
  std::atomic<int> got{0};
  SessionResult result = SourceError{"not run", FailureKind::other};
  std::thread worker([&] { result = s->run(stop, [&](const std::string&) { got++; }); });
  // Polls up to 2000 × 5 ms = 10 s for the first line and the grandchild's pid file.
  for (int i = 0; i < 2000 && (got.load() == 0 || !fs::exists(dir_ / "grandchild")); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(got.load(), 1);
  const pid_t client = std::stoi(read("pid"));
  const pid_t grandchild = std::stoi(read("grandchild"));
  // What the Runner does: the flag first, then the Killer.
  stop.store(true);
  kill();
  worker.join();
  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(gone(client));  // terminated and reaped: not even a zombie is left
  // The grandchild is not ours to reap, so this polls up to 400 × 5 ms = 2 s for it to disappear.
  for (int i = 0; i < 400 && !gone(grandchild); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(gone(grandchild));  // its whole process group went with it
  kill();  // between sessions the Killer finds nothing
}

TEST_F(SshSourceTest, AProcessThatLeftTheClientsGroupHoldsNoSessionOpen) {
  // The client starts a process in a session of its own that keeps the client's output and
  // error output open for a minute. Whether the client then ends by itself or is stopped, the
  // session ends soon after the client, without waiting for that process.
  write("ssh",
        "#!/bin/sh\n"
        "d=\"$FAKE_SSH_DIR\"\n"
        "cat >/dev/null\n"
        "setsid sh -c 'echo $$ > \"$1/escaped.tmp\"; mv \"$1/escaped.tmp\" \"$1/escaped\"; exec sleep 60' sh \"$d\" &\n"
        "while [ ! -e \"$d/escaped\" ]; do sleep 0.01; done\n"
        "echo hello\n"
        "[ -e \"$d/hang\" ] && exec sleep 300\n"
        "exit 0\n");
  fs::permissions(dir_ / "ssh", fs::perms::owner_all);
  for (bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "client ended");
    // Removed each round so the script's wait loop sees this round's process, not the previous
    // round's file.
    fs::remove(dir_ / "escaped");
    if (stopped) write("hang", "");
    auto s = source(config());
    StopFlag stop{false};
    std::atomic<bool> got_line{false};
    std::promise<SessionResult> result;
    std::future<SessionResult> ended = result.get_future();
    // A promise lets the main thread wait with a time limit instead of joining a thread that may
    // be stuck.
    std::thread worker([&] { result.set_value(s->run(stop, [&](const std::string&) { got_line = true; })); });
    for (int i = 0; i < 2000 && !got_line.load(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(got_line.load());
    if (stopped) {
      stop.store(true);
      s->killer()();
    }
    // A hang guard, not a measurement: the stray process lives for a minute.
    const bool in_time = ended.wait_for(20s) == std::future_status::ready;
    const std::string escaped = read("escaped");
    // Killing the stray process lets a session that waits for it end, so the join below cannot
    // block for a minute.
    if (!escaped.empty()) ::kill(std::stoi(escaped), SIGKILL);  // lets a stuck session end
    worker.join();
    EXPECT_TRUE(in_time) << "the session waited for a process outside the client's group";
    // When the client ends by itself, run reports a failure; when stopped, it reports nothing.
    EXPECT_EQ(ended.get().has_value(), !stopped);
  }
}

TEST_F(SshSourceTest, KillerBeforeAnySessionIsHarmless) {
  auto s = source(config());
  // A Killer with no client running does nothing and leaves the source usable for the next
  // session.
  s->killer()();
  write("code", "3");
  std::vector<std::string> lines;
  SessionResult r = run(*s, lines);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->message, "ssh ended (exit code 3).");
}

TEST(ChildSlot, PutKillTake) {
  ChildSlot slot;
  EXPECT_EQ(slot.take(), nullptr);
  slot.kill();  // empty: nothing happens
  auto started = Process::spawn({"sleep", {"300"}, {}, StdStream::null, StdStream::null, StdStream::null});
  ASSERT_TRUE(started.ok());
  std::shared_ptr<Process> p = std::move(started).value();
  slot.put(p);
  // kill() leaves the process in the slot: take() still returns it, then the slot is empty.
  slot.kill();
  auto taken = slot.take();
  ASSERT_EQ(taken, p);
  EXPECT_EQ(taken->wait(), 1);
  EXPECT_EQ(slot.take(), nullptr);
}

TEST(ChildSlot, AStopThatCameDuringTheStartEndsTheClientAtOnce) {
  for (bool stopped : {false, true}) {
    auto started = Process::spawn({"sleep", {"300"}, {}, StdStream::null, StdStream::null, StdStream::null});
    ASSERT_TRUE(started.ok());
    std::shared_ptr<Process> p = std::move(started).value();
    ChildSlot slot;
    StopFlag stop{stopped};
    // put_child covers a stop that came while the client was starting: with the flag already set
    // it ends the client itself; without it, it only stores it.
    put_child(slot, p, stop);
    EXPECT_EQ(slot.take(), p);
    if (stopped) {
      EXPECT_EQ(p->wait(), 1);  // ended without anyone calling the Killer again
    } else {
      // An empty try_wait() means the process has not ended.
      EXPECT_FALSE(p->try_wait().has_value());  // still running
      p->terminate();
      EXPECT_EQ(p->wait(), 1);
    }
  }
}

}  // namespace
}  // namespace harnwick
