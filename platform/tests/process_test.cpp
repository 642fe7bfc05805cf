#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace harnwick {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ignore_sigpipe(); }
};

// Options spelled positionally; the members left out keep their defaults.
std::unique_ptr<Process> start(SpawnOptions o) {
  auto r = Process::spawn(o);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  if (!r.ok()) return nullptr;
  return std::move(r).value();
}

std::vector<std::string> all_lines(int fd) {
  LineReader reader(fd);
  std::vector<std::string> lines;
  std::string line;
  for (;;) {
    auto st = reader.read_line(line, 10000);
    if (st != LineReader::Status::line) {
      EXPECT_EQ(st, LineReader::Status::end);
      break;
    }
    lines.push_back(line);
  }
  return lines;
}

bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

TEST_F(ProcessTest, PassesArgumentsVerbatimWithoutAShell) {
  auto p = start({"printf", {"%s|\\n", "a b", "$HOME", "'q'", ";echo x"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(all_lines(p->stdout_fd()), (std::vector<std::string>{"a b|", "$HOME|", "'q'|", ";echo x|"}));
  EXPECT_EQ(p->wait(), 0);
}

TEST_F(ProcessTest, ReportsTheExitCodeAndKeepsStreamsApart) {
  auto p = start({"sh", {"-c", "echo out; echo err >&2; exit 7"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(all_lines(p->stdout_fd()), std::vector<std::string>{"out"});
  EXPECT_EQ(all_lines(p->stderr_fd()), std::vector<std::string>{"err"});
  EXPECT_EQ(p->wait(), 7);
  EXPECT_EQ(p->try_wait(), 7);  // stays reaped; asking again gives the same answer
  EXPECT_FALSE(p->terminated());
}

TEST_F(ProcessTest, ChildEnvironmentIsOursPlusTheExtrasWithoutChangingOurs) {
  ASSERT_EQ(std::getenv("HARNWICK_PROCESS_TEST_X"), nullptr);
  auto p = start({"sh",
                  {"-c", "echo \"$HARNWICK_PROCESS_TEST_X\"; echo \"$HOME\""},
                  {"HARNWICK_PROCESS_TEST_X=a=b c", "HOME=/elsewhere"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(all_lines(p->stdout_fd()), (std::vector<std::string>{"a=b c", "/elsewhere"}));
  EXPECT_EQ(p->wait(), 0);
  EXPECT_EQ(std::getenv("HARNWICK_PROCESS_TEST_X"), nullptr);
}

TEST_F(ProcessTest, LooksTheProgramUpOnTheChildsPath) {
  char tmpl[] = "/tmp/harnwick-proc-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  fs::path dir(tmpl);
  {
    std::ofstream f(dir / "hello-tool");
    f << "#!/bin/sh\necho \"stand-in $1\"\n";
  }
  fs::permissions(dir / "hello-tool", fs::perms::owner_all);
  {
    auto p = start({"hello-tool", {"x"}, {"PATH=" + dir.string() + ":/usr/bin:/bin"}});
    ASSERT_TRUE(p);
    EXPECT_EQ(all_lines(p->stdout_fd()), std::vector<std::string>{"stand-in x"});
    EXPECT_EQ(p->wait(), 0);
  }
  // Not on our own PATH: not found there.
  auto missing = Process::spawn({"hello-tool", {}});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "hello-tool: No such file or directory");
  fs::remove_all(dir);
}

TEST_F(ProcessTest, SpawnFailuresCarryTheSystemText) {
  auto r = Process::spawn({"harnwick-no-such-program", {}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "harnwick-no-such-program: No such file or directory");
  auto r2 = Process::spawn({"/nonexistent-dir/prog", {}});
  ASSERT_FALSE(r2.ok());
  EXPECT_EQ(r2.error(), "/nonexistent-dir/prog: No such file or directory");
  // A file that is no program: the exec error comes back as the spawn's error.
  char tmpl[] = "/tmp/harnwick-proc-XXXXXX";
  int fd = ::mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "\x7f\x01", 2), 2);
  ::close(fd);
  ::chmod(tmpl, 0755);
  auto r3 = Process::spawn({tmpl, {}});
  ASSERT_FALSE(r3.ok());
  EXPECT_EQ(r3.error(), std::string(tmpl) + ": Exec format error");
  ::unlink(tmpl);
}

TEST_F(ProcessTest, StdinPipeAndDevNull) {
  auto p = start({"cat", {}, {}, StdStream::pipe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->write_stdin("one\r\ntw\ro\n\nthree\r").ok());
  p->close_stdin();
  // CR LF loses its CR, an inner CR and an empty line stay; a last line without a line feed
  // arrives unchanged.
  EXPECT_EQ(all_lines(p->stdout_fd()), (std::vector<std::string>{"one", "tw\ro", "", "three\r"}));
  EXPECT_EQ(p->wait(), 0);

  auto q = start({"cat", {}});  // standard input is /dev/null: ends at once
  ASSERT_TRUE(q);
  EXPECT_TRUE(all_lines(q->stdout_fd()).empty());
  EXPECT_EQ(q->wait(), 0);
  EXPECT_EQ(q->stdin_fd(), -1);

  auto n = start({"sh", {"-c", "echo x; echo y >&2"}, {}, StdStream::null, StdStream::null, StdStream::pipe});
  ASSERT_TRUE(n);
  EXPECT_EQ(n->stdout_fd(), -1);
  EXPECT_EQ(all_lines(n->stderr_fd()), std::vector<std::string>{"y"});
  EXPECT_EQ(n->wait(), 0);
}

TEST_F(ProcessTest, WritingToAnEndedChildFailsInsteadOfKillingUs) {
  auto p = start({"true", {}, {}, StdStream::pipe});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->wait(), 0);
  std::string big(1 << 20, 'x');
  EXPECT_FALSE(p->write_stdin(big).ok());

  // Also before anyone ignored SIGPIPE: the write fails and the program lives on (a test
  // process ended by SIGPIPE would not exit with 0).
  EXPECT_EXIT(
      {
        ::signal(SIGPIPE, SIG_DFL);
        auto r = Process::spawn({"true", {}, {}, StdStream::pipe});
        if (!r.ok()) std::_Exit(2);
        auto q = std::move(r).value();
        q->wait();
        const bool failed = !q->write_stdin(big).ok();
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        // Nothing is left pending to strike later either.
        std::_Exit(failed && sigismember(&pending, SIGPIPE) == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ProcessTest, TerminateKillsTheWholeGroupAndReportsOne) {
  // The child starts a grandchild and reports its pid; killing the child's group ends both.
  auto p = start({"sh", {"-c", "sleep 300 & echo $!; wait"}});
  ASSERT_TRUE(p);
  LineReader reader(p->stdout_fd());
  std::string line;
  ASSERT_EQ(reader.read_line(line, 10000), LineReader::Status::line);
  pid_t grandchild = std::stoi(line);
  EXPECT_FALSE(p->try_wait().has_value());

  std::thread waiter([&] { EXPECT_EQ(p->wait(), 1); });
  p->terminate();
  waiter.join();
  EXPECT_TRUE(p->terminated());
  p->terminate();  // after the end: harmless
  EXPECT_EQ(p->wait(), 1);
  // The grandchild was re-parented to init (or a subreaper) and is reaped there; wait for it.
  for (int i = 0; i < 500 && process_exists(grandchild); ++i) ::usleep(10000);
  EXPECT_FALSE(process_exists(grandchild));
}

TEST_F(ProcessTest, ChildLeadsItsOwnSessionAndInheritsNoOtherDescriptors) {
  int stray = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(stray, 0);
  auto p = start({"sh", {"-c", "ps -o sid= -p $$"}});
  ASSERT_TRUE(p);
  auto lines = all_lines(p->stdout_fd());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(std::stoi(lines[0]), p->pid());
  EXPECT_EQ(p->wait(), 0);

  // ls lists its own descriptors: 0, 1, 2 and the directory it is reading (3), nothing of ours.
  auto q = start({"ls", {"/proc/self/fd"}, {}, StdStream::pipe});
  ASSERT_TRUE(q);
  auto fds = all_lines(q->stdout_fd());
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(q->wait(), 0);
  ::close(stray);
}

TEST_F(ProcessTest, DestructorStopsAndReapsARunningChild) {
  pid_t pid;
  {
    auto p = start({"sleep", {"300"}});
    ASSERT_TRUE(p);
    pid = p->pid();
  }
  // Reaped: the pid no longer names a process (not even a zombie of ours).
  EXPECT_FALSE(process_exists(pid));
}

TEST_F(ProcessTest, ChildStartsWithTheDefaultActionsOfSignalsWeIgnore) {
  // Whoever started us may have left SIGINT or SIGHUP ignored (a background job, nohup).
  struct sigaction ignore {}, old_int {}, old_hup {}, old_term {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGHUP, &ignore, &old_hup);
  ::sigaction(SIGTERM, &ignore, &old_term);
  auto p = start({"cat", {"/proc/self/status"}});
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGHUP, &old_hup, nullptr);
  ::sigaction(SIGTERM, &old_term, nullptr);
  ASSERT_TRUE(p);
  unsigned long long ignored = ~0ull;
  for (const auto& line : all_lines(p->stdout_fd())) {
    if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoull(line.substr(7), nullptr, 16);
  }
  EXPECT_EQ(p->wait(), 0);
  for (int s : {SIGINT, SIGHUP, SIGTERM, SIGPIPE}) EXPECT_EQ(ignored & (1ull << (s - 1)), 0u) << strsignal(s);
}

// 0 when end_all() ended the child a thread waits for, left the one handed over running and
// refused a later start; else the number of the check that failed.
int end_all_and_check() {
  auto waited = Process::spawn({"sleep", {"300"}});
  SpawnOptions handed_over{"sleep", {"300"}};
  handed_over.ends_with_program = false;
  auto browser = Process::spawn(handed_over);
  if (!waited.ok() || !browser.ok()) return 2;
  std::thread waiter([&] { waited.value()->wait(); });
  Process::end_all();
  waiter.join();  // the owner sees its child end and reaps it
  if (!waited.value()->terminated()) return 3;
  if (browser.value()->try_wait().has_value()) return 4;  // left running
  auto late = Process::spawn({"true", {}});
  if (late.ok() || late.error() != "true: the program is closing") return 5;
  Process::end_all();  // again: harmless
  return 0;
}

TEST_F(ProcessTest, EndAllEndsTheChildrenStillRunningAndStartsNoMore) {
  // Once for the whole process: seen in a child of the test.
  EXPECT_EXIT(std::_Exit(end_all_and_check()), ::testing::ExitedWithCode(0), "");
}

TEST_F(ProcessTest, LineReaderTimesOutThenDelivers) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  LineReader reader(fds[0]);
  std::string line;
  EXPECT_EQ(reader.read_line(line, 0), LineReader::Status::timeout);
  ASSERT_EQ(::write(fds[1], "part", 4), 4);
  EXPECT_EQ(reader.read_line(line, 0), LineReader::Status::timeout);
  ASSERT_EQ(::write(fds[1], "ial\nnext\n", 9), 9);
  ASSERT_EQ(reader.read_line(line, 0), LineReader::Status::line);
  EXPECT_EQ(line, "partial");
  ASSERT_EQ(reader.read_line(line, 0), LineReader::Status::line);
  EXPECT_EQ(line, "next");
  std::string big(LineReader::kMaxLine + 100, 'z');
  big += "\nafter\n";
  std::thread writer([&] {
    EXPECT_EQ(::write(fds[1], big.data(), big.size()), static_cast<ssize_t>(big.size()));
    ::close(fds[1]);
  });
  ASSERT_EQ(reader.read_line(line, 10000), LineReader::Status::line);
  EXPECT_EQ(line.size(), LineReader::kMaxLine);
  ASSERT_EQ(reader.read_line(line, 10000), LineReader::Status::line);
  EXPECT_EQ(line, "after");
  EXPECT_EQ(reader.read_line(line, 10000), LineReader::Status::end);
  writer.join();
  ::close(fds[0]);
}

// What a LineReader hands back for `bytes`: each line up to "\n" cut to kMaxLine bytes and then
// stripped of one "\r", and a last line without "\n" unchanged (cut to kMaxLine).
std::vector<std::string> expected_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t nl = bytes.find('\n');
    if (nl == std::string_view::npos) {
      lines.emplace_back(bytes.substr(0, LineReader::kMaxLine));
      break;
    }
    std::string line(bytes.substr(0, std::min(nl, LineReader::kMaxLine)));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    bytes.remove_prefix(nl + 1);
  }
  return lines;
}

// Writes `bytes` into a pipe `chunk` bytes at a time and takes every line the reader can give
// after each write (so its reads end where the writes did), then closes the pipe and reads on to
// the end.
std::vector<std::string> lines_through_pipe(const std::string& bytes, std::size_t chunk) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  EXPECT_GE(::fcntl(fds[1], F_SETPIPE_SZ, 1 << 18), static_cast<int>(chunk));
  LineReader reader(fds[0]);
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const std::size_t n = std::min(chunk, bytes.size() - at);
    EXPECT_EQ(::write(fds[1], bytes.data() + at, n), static_cast<ssize_t>(n));
    LineReader::Status st;
    while ((st = reader.read_line(line, 0)) == LineReader::Status::line) lines.push_back(line);
    EXPECT_EQ(st, LineReader::Status::timeout);
  }
  ::close(fds[1]);
  LineReader::Status st;
  while ((st = reader.read_line(line, 10000)) == LineReader::Status::line) lines.push_back(line);
  EXPECT_EQ(st, LineReader::Status::end);
  ::close(fds[0]);
  return lines;
}

TEST_F(ProcessTest, LineReaderGivesTheSameLinesHoweverTheBytesArrive) {
  const std::size_t max = LineReader::kMaxLine;
  std::string many;  // many short lines: reads end inside lines and between "\r" and "\n"
  for (int i = 0; i < 12000; ++i) many += "line " + std::to_string(i) + (i % 3 == 0 ? "\n" : "\r\n");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"short lines, an empty one, a last one with a carriage return",
       "a\nbc\r\n\r\n\nd\r\r\nlast\r"},
      {"many short lines", many + "end"},
      {"a line of exactly the longest length", std::string(max, 'x') + "\nnext\n"},
      {"one byte longer, the last byte a carriage return", std::string(max, 'x') + "\r\nnext\n"},
      {"a carriage return as the last kept byte", std::string(max - 1, 'x') + "\r\n"},
      {"over-long lines, the rest dropped", std::string(max + 1, 'y') + "\n" + std::string(3 * max + 5, 'z') +
                                                "\r\nafter\n" + std::string(max + 2, 'w') + "\n"},
      {"an over-long last line without a line feed", "first\n" + std::string(max + 10, 'v')},
      {"a last line without a line feed after a full buffer", std::string(max - 6, 'u') + "\nabcdefgh"},
  };
  for (const auto& c : cases) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{4093}, max, std::size_t{200000}}) {
      if (chunk == 1 && c.bytes.size() > 1000) continue;  // a byte at a time only for the short case
      EXPECT_EQ(lines_through_pipe(c.bytes, chunk), expected_lines(c.bytes)) << c.name << ", " << chunk << "-byte writes";
    }
  }
}

}  // namespace
}  // namespace harnwick
