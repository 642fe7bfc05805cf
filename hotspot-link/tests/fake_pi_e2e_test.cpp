// The fake Pi itself: logins, the imitated read-only root, the Pi-side folders, restarts and
// the clean-up of everything it started.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_pi.h"

// The POSIX global environment, copied entry by entry into the child's environment below.
extern char** environ;

namespace harnwick {
namespace {

// `exit_code` stays -1 when the program could not be started or ended by a signal; `out` and `err`
// hold the child's two output streams separately.
struct ClientRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs argv (PATH lookup on the PATH in `extra_env`) with `extra_env` replacing or adding entries
// of our environment in the child only; `input` goes to its standard input. Killed after 30 s.
ClientRun run(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
        const std::string& input = "") {
  // A parent entry is dropped when any `extra_env` entry has the same name, meaning the text
  // before the first '='. For example, extra "PATH=/x" removes the parent's PATH line, and
  // "PATH=/x" is then appended below.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& x : extra_env) replaced = replaced || x.substr(0, x.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  // This is the search path when `extra_env` sets no PATH; if it sets several, the last one is
  // used.
  std::string path = "/usr/bin:/bin";
  for (const auto& x : extra_env) {
    env.push_back(x);
    if (x.rfind("PATH=", 0) == 0) path = x.substr(5);
  }
  std::string program = argv[0];
  // Only a bare name is searched for; one containing '/' is used as given. The `<=` also tries an
  // empty last element, giving "/name". If no folder has an executable match, `program` stays the
  // bare name, which `posix_spawn` (unlike `posix_spawnp`) does not look up on PATH.
  if (program.find('/') == std::string::npos) {
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = path.find(':', start);
      if (end == std::string::npos) end = path.size();
      std::string candidate = path.substr(start, end - start) + "/" + argv[0];
      if (::access(candidate.c_str(), X_OK) == 0) {
        program = candidate;
        break;
      }
      start = end + 1;
    }
  }
  // With O_CLOEXEC, the child inherits none of the six pipe ends except the three duplicated onto
  // 0, 1 and 2, because dup2 clears the flag on the copies.
  int in[2], out[2], err[2];
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child becomes a session and process-group leader, so the timeout's `kill(-pid, ...)` below
  // also reaches anything it started in that group.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::vector<char*> args, envp;
  // The pointers refer to the caller's `argv` and the local `env`, which both outlive the spawn
  // call; `const_cast` is needed only because `posix_spawn` takes `char* const*`.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &fa, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ClientRun r;
  // On a failed spawn, the parent's remaining pipe ends are closed, and the result keeps exit code
  // -1 with empty output.
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    ADD_FAILURE() << "could not start " << program;
    return r;
  }
  // All input is written before any output is read. Closing the write end afterwards gives the
  // child end-of-file, which `sh -s` needs in order to finish its script.
  if (!input.empty()) {
    ssize_t n = ::write(in[1], input.data(), input.size());
    (void)n;
  }
  ::close(in[1]);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_streams = 2;
  bool killed = false;
  // The loop runs until both streams report end-of-file or an error. The 100 ms poll timeout lets
  // the deadline be checked even while the child prints nothing.
  while (open_streams > 0) {
    // The kill is sent only once, to the whole process group. Reading then continues until the
    // killed processes' pipes close.
    if (!killed && std::chrono::steady_clock::now() > give_up) {
      ::kill(-pid, SIGKILL);
      killed = true;
    }
    if (::poll(fds, 2, 100) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A negative fd marks a stream already finished; `poll` also ignores negative descriptors,
      // so `revents` stays zero for them.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      // A read of 0 (end-of-file) and a failed read both retire the stream; output from index 0
      // goes to `out`, index 1 to `err`.
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
  // Streams can still be open here only when `poll` itself failed and broke the loop.
  for (auto& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal, including the timeout's SIGKILL, reports -1 rather than a status.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The timeout is reported only after the output is gathered and the child reaped, so the
  // returned result is complete either way.
  EXPECT_FALSE(killed) << "the client ran for 30 s";
  return r;
}

// A password helper script for the SSH client, in the fixture's temporary folder.
std::string make_askpass(const FakePi& pi, const std::string& answer) {
  // The script prints `answer` inside single quotes; ssh runs it to obtain the password, so it
  // must be executable, which the 0755 mode provides.
  std::string path = (pi.dir() / "askpass-test").string();
  std::ofstream(path) << "#!/bin/sh\necho '" << answer << "'\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

// `-T` asks for no terminal. `accept-new` takes the server's key without a prompt. LogLevel=ERROR
// keeps warnings out of `err`. The 10 s connect timeout stays well under `run`'s 30 s limit.
std::vector<std::string> ssh_common(const FakePi& pi) {
  return {"ssh", "-T", "-o", "StrictHostKeyChecking=accept-new", "-o", "LogLevel=ERROR",
          "-o", "ConnectTimeout=10", "-p", std::to_string(pi.port())};
}

// A password login through the wrapper `ssh`, running `script` with sh -s.
ClientRun password_login(const FakePi& pi, const std::string& password, const std::string& script) {
  // BatchMode=no permits the askpass prompt, PubkeyAuthentication=no forces the password path, and
  // one prompt makes a wrong password end at once with exit 255.
  std::vector<std::string> argv = ssh_common(pi);
  for (const char* a : {"-o", "BatchMode=no", "-o", "PubkeyAuthentication=no", "-o",
                        "NumberOfPasswordPrompts=1"}) {
    argv.push_back(a);
  }
  argv.push_back(pi.user() + "@" + pi.host());
  argv.push_back("sh");
  argv.push_back("-s");
  // PATH puts the client wrapper first. SSH_ASKPASS_REQUIRE=force with a set DISPLAY makes ssh
  // take the password from the helper script. The script becomes the remote shell's standard
  // input.
  return run(argv,
             {"PATH=" + pi.client_path(), "SSH_ASKPASS=" + make_askpass(pi, password),
              "SSH_ASKPASS_REQUIRE=force", "DISPLAY=fake"},
             script);
}

// BatchMode=yes forbids any prompt, so a refused key fails with 255 instead of waiting for input;
// IdentitiesOnly limits ssh to the `-i` key.
ClientRun key_login(const FakePi& pi, const std::string& command) {
  std::vector<std::string> argv = ssh_common(pi);
  for (const char* a : {"-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes"}) argv.push_back(a);
  argv.push_back("-i");
  argv.push_back(pi.client_key().string());
  argv.push_back(pi.user() + "@" + pi.host());
  argv.push_back(command);
  return run(argv, {"PATH=" + pi.client_path()});
}

// Running: it exists and is not a zombie waiting for whoever adopted it.
bool alive(pid_t pid) {
  // The state letter follows the last ')' after one space; searching from the end copes with a
  // command name that contains ')'. A process gone from /proc yields empty text and so reads as
  // not alive.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z' &&
         text[paren + 2] != 'X';
}

// Arguments in cmdline are NUL-separated; turning the NULs into spaces lets "sleep 300" be matched
// as a plain prefix.
std::string command_line(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  return text;
}

// The user's processes running `sleep 300` (the session's own processes may still be ending).
std::vector<pid_t> sleepers(const FakePi& pi) {
  std::vector<pid_t> out;
  for (pid_t pid : pi.user_processes()) {
    // `rfind(..., 0) == 0` is a starts-with test on the command line.
    if (command_line(pid).rfind("sleep 300", 0) == 0) out.push_back(pid);
  }
  return out;
}

TEST(FakePi, PasswordLoginRunsAsThePiUserWithThePiSideEnvironment) {
  FakePi pi;
  HARNWICK_REQUIRE_FAKE_PI(pi);
  ClientRun r = password_login(pi, pi.password(),
                         "id -un\nid -u\necho \"$HOME\"\necho \"$PATH\"\necho \"$ZAV_LOG_DIR\"\n"
                         "echo \"$ZAV_ETC\"\necho \"$ZAV_CFG\"\n");
  ASSERT_EQ(r.exit_code, 0) << r.err << pi.server_log();
  // The expected PATH is the fixture's stub folder ahead of /usr/bin:/bin, and the uid is checked
  // against the fixture's own value.
  EXPECT_EQ(r.out, "pi-star\n" + std::to_string(pi.uid()) + "\n" + pi.home().string() + "\n" +
                       (pi.dir() / "stubs").string() + ":/usr/bin:/bin\n" + pi.log_dir().string() +
                       "\n" + pi.etc_dir().string() + "\n" + pi.cfg_dir().string() + "\n");
  // The user exists only for the server.
  std::ifstream passwd("/etc/passwd");
  std::string all((std::istreambuf_iterator<char>(passwd)), std::istreambuf_iterator<char>());
  // The home folder path is absent from /etc/passwd, so the account is not a system user.
  EXPECT_EQ(all.find(pi.home().string()), std::string::npos);
}

TEST(FakePi, WrongPasswordIsRefused) {
  FakePi pi;
  HARNWICK_REQUIRE_FAKE_PI(pi);
  ClientRun r = password_login(pi, "not-the-password", "echo in\n");
  // 255 is ssh's own failure status, as opposed to any exit status of the remote command.
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
}

TEST(FakePi, KeyLoginWorksOnceTheKeyIsAuthorized) {
  FakePi pi;
  HARNWICK_REQUIRE_FAKE_PI(pi);
  ClientRun before = key_login(pi, "echo in");
  EXPECT_EQ(before.exit_code, 255);
  EXPECT_NE(before.err.find("Permission denied"), std::string::npos) << before.err;

  pi.authorize_client_key();
  // Authorizing writes exactly one line: the client's public key.
  EXPECT_EQ(pi.authorized_keys(), pi.client_public_key() + "\n");
  ClientRun after = key_login(pi, "echo in");
  EXPECT_EQ(after.exit_code, 0) << after.err << pi.server_log();
  EXPECT_EQ(after.out, "in\n");
}

TEST(FakePi, KeyLoginSwitchedOffRefusesEvenAnAuthorizedKey) {
  FakePiOptions options;
  options.pubkey_authentication = false;
  FakePi pi(options);
  HARNWICK_REQUIRE_FAKE_PI(pi);
  pi.authorize_client_key();
  ClientRun r = key_login(pi, "echo in");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, "");
  // Password login still works.
  EXPECT_EQ(password_login(pi, pi.password(), "echo in\n").out, "in\n");
}

TEST(FakePi, ReadOnlyRootIsSwitchedByRemount) {
  FakePiOptions options;
  options.read_only_home = true;
  FakePi pi(options);
  HARNWICK_REQUIRE_FAKE_PI(pi);
  EXPECT_TRUE(pi.root_read_only());
  EXPECT_FALSE(pi.home_writable());
  // The writes that should fail send their errors to /dev/null. `&&` prints a marker only when
  // each step succeeds, so "wrote-a" and "wrote-c" prove a read-only home.
  ClientRun r = password_login(pi, pi.password(),
                         "touch \"$HOME/a\" 2>/dev/null && echo wrote-a\n"
                         "sudo -n mount -o remount,rw / && echo rw\n"
                         "touch \"$HOME/b\" && echo wrote-b\n"
                         "mount -o remount,ro / && echo ro\n"
                         "touch \"$HOME/c\" 2>/dev/null && echo wrote-c\n");
  EXPECT_EQ(r.out, "rw\nwrote-b\nro\n") << r.err;
  EXPECT_TRUE(pi.root_read_only());
  EXPECT_FALSE(pi.home_writable());
  // Every mount run is recorded with its arguments, including the one reached through sudo.
  EXPECT_EQ(pi.mount_calls(), (std::vector<std::string>{"-o remount,rw /", "-o remount,ro /"}));
}

TEST(FakePi, RefusedRemountAndRefusedSudoChangeNothing) {
  FakePiOptions options;
  options.read_only_home = true;
  options.remount = FakePiOptions::Remount::refused;
  options.sudo_allowed = false;
  FakePi pi(options);
  HARNWICK_REQUIRE_FAKE_PI(pi);
  ClientRun r = password_login(pi, pi.password(),
                         "sudo -n mount -o remount,rw / || echo sudo-refused\n"
                         "mount -o remount,rw / || echo mount-refused\n"
                         "touch \"$HOME/a\" 2>/dev/null || echo still-read-only\n");
  EXPECT_EQ(r.out, "sudo-refused\nmount-refused\nstill-read-only\n");
  EXPECT_NE(r.err.find("sudo: a password is required"), std::string::npos) << r.err;
  EXPECT_TRUE(pi.root_read_only());
  EXPECT_FALSE(pi.home_writable());
  // sudo refused before running mount: only the direct call reached it.
  EXPECT_EQ(pi.mount_calls(), (std::vector<std::string>{"-o remount,rw /"}));
}

TEST(FakePi, RemountWithoutEffectMarksTheRootWritableButKeepsTheHomeReadOnly) {
  FakePiOptions options;
  options.read_only_home = true;
  options.remount = FakePiOptions::Remount::no_effect;
  FakePi pi(options);
  HARNWICK_REQUIRE_FAKE_PI(pi);
  ClientRun r = password_login(pi, pi.password(),
                         "mount -o remount,rw / && echo ok\ntouch \"$HOME/a\" 2>/dev/null || echo no\n");
  EXPECT_EQ(r.out, "ok\nno\n");
  EXPECT_FALSE(pi.root_read_only());
}

TEST(FakePi, PiSideFilesAreReadableByThePiUser) {
  FakePi pi;
  HARNWICK_REQUIRE_FAKE_PI(pi);
  pi.write_log("MMDVM-2026-12-14.log", "line 1\n");
  pi.append_log("MMDVM-2026-12-14.log", "line 2\n");
  pi.write_log("MMDVM-2026-12-13.log", "old\n");
  // An old modification time puts this file second in `ls -t`, which lists the newest first.
  pi.set_log_mtime("MMDVM-2026-12-13.log", 1000);
  pi.write_cfg("mmdvmhost", "[Info]\nRXFrequency=438800000\n");
  pi.write_etc("TGList_BM.txt", "91;Worldwide\n");
  ClientRun r = password_login(pi, pi.password(),
                         "ls -t \"$ZAV_LOG_DIR\"\ncat \"$ZAV_LOG_DIR/MMDVM-2026-12-14.log\"\n"
                         "cat \"$ZAV_CFG/mmdvmhost\" \"$ZAV_ETC/TGList_BM.txt\"\n");
  EXPECT_EQ(r.out,
            "MMDVM-2026-12-14.log\nMMDVM-2026-12-13.log\nline 1\nline 2\n"
            "[Info]\nRXFrequency=438800000\n91;Worldwide\n")
      << r.err;
  pi.remove_log("MMDVM-2026-12-13.log");
  EXPECT_FALSE(std::filesystem::exists(pi.log_dir() / "MMDVM-2026-12-13.log"));
}

TEST(FakePi, StoppedServerRefusesAndComesBackOnTheSamePort) {
  FakePi pi;
  HARNWICK_REQUIRE_FAKE_PI(pi);
  // The port is kept so the test can check that `start_sshd` reuses it.
  const auto port = pi.port();
  pi.stop_sshd();
  EXPECT_FALSE(pi.sshd_running());
  ClientRun down = password_login(pi, pi.password(), "echo in\n");
  EXPECT_EQ(down.exit_code, 255);
  EXPECT_NE(down.err.find("Connection refused"), std::string::npos) << down.err;
  // `problem()` explains why a restart returned false.
  ASSERT_TRUE(pi.start_sshd()) << pi.problem();
  EXPECT_EQ(pi.port(), port);
  EXPECT_EQ(password_login(pi, pi.password(), "echo in\n").out, "in\n");
}

TEST(FakePi, LeftoverProcessesAreListedAndEnded) {
  // Declared outside the fixture's scope so the pids can still be checked after its destructor has
  // run.
  std::vector<pid_t> seen;
  {
    FakePi pi;
    HARNWICK_REQUIRE_FAKE_PI(pi);
    EXPECT_TRUE(pi.user_processes().empty());
    // A detached process outlives its session.
    ClientRun r = password_login(pi, pi.password(), "sleep 300 </dev/null >/dev/null 2>&1 &\necho started\n");
    ASSERT_EQ(r.out, "started\n") << r.err;
    seen = sleepers(pi);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(alive(seen[0]));
    pi.kill_leftover_processes();
    EXPECT_TRUE(pi.user_processes().empty());
    EXPECT_TRUE(pi.leftover_processes().empty());

    // The destructor ends what is left, and the server.
    ClientRun again = password_login(pi, pi.password(), "sleep 300 </dev/null >/dev/null 2>&1 &\necho started\n");
    ASSERT_EQ(again.out, "started\n");
    // This records the pids the destructor is expected to end; `sleepers` must still find exactly
    // one.
    seen = pi.leftover_processes();
    ASSERT_EQ(sleepers(pi).size(), 1u);
  }
  // `alive` treats a zombie as ended, so a process killed but not yet reaped still passes.
  for (pid_t pid : seen) EXPECT_FALSE(alive(pid)) << pid;
}

TEST(FakePi, ClientWrapperNeverUsesTheRealKnownHostsFile) {
  FakePi pi;
  HARNWICK_REQUIRE_FAKE_PI(pi);
  const char* home = std::getenv("HOME");
  // "/root" is used only when HOME is unset.
  std::string known = std::string(home != nullptr ? home : "/root") + "/.ssh/known_hosts";
  std::error_code ec;
  const bool existed = std::filesystem::exists(known);
  // `file_size` is given `ec` so a failure returns the error value instead of throwing; the same
  // call after the logins makes the two sizes comparable.
  const auto size_before = existed ? std::filesystem::file_size(known, ec) : 0;
  // Two logins: the host key is accepted each time, as if seen for the first time.
  EXPECT_EQ(password_login(pi, pi.password(), "echo in\n").out, "in\n");
  EXPECT_EQ(password_login(pi, pi.password(), "echo in\n").out, "in\n");
  EXPECT_EQ(std::filesystem::exists(known), existed);
  if (existed) {
    EXPECT_EQ(std::filesystem::file_size(known, ec), size_before);
  }
}

}  // namespace
}  // namespace harnwick
