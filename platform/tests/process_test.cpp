#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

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

}  // namespace
}  // namespace harnwick
