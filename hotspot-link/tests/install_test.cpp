// Key installation with a stand-in `ssh` (a shell script in a temporary folder) for every row of
// the outcome table, the exact arguments and environment of both runs, and the deadline.
#include "hotspot-link/install.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "test_files.h"

namespace harnwick {
namespace {

namespace fs = std::filesystem;

// Contains '+', '/' and '=' yet every success row of the table installs it, so the key check must
// accept those characters.
const std::string kKey = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIHarnwickTestKey+/= harnwick";
// Holds a blank, a single quote and a double quote. The environment test expects it byte for byte
// in ZAV_ASKPASS_PASSWORD, and every table row checks that no message contains it.
const std::string kPassword = "s3cret-Pa55 'w\"";
const std::string kHelper = "/opt/harnwick/harnwick";

// The tests compare these messages exactly with InstallResult::message, so any change of wording
// in the install code has to be made here too.
const std::string kReadOnly =
    "The Pi's disk stayed read-only, so the key could not be saved. Use the manual steps (rpi-rw first).";
const std::string kWriteFailed = "The key could not be written on the Pi. Use the manual steps.";
const std::string kRefused =
    "The Pi refused that password (or that user cannot log in). Check the user name and password.";
const std::string kTimedOut = "The Pi did not answer in time. Check the address and try again.";
const std::string kWorks = "Key installed and the key login works.";
const std::string kLoginFails =
    "The key was saved on the Pi, but a key login from this PC still fails. Pi-Star's SSH may have key "
    "login switched off. Tell me what this command prints in a terminal: ssh -v -i your-key pi-star@address";

// Splits on '\n' with getline, so a final line feed adds no empty element: "-T\n-o\n" gives {"-T",
// "-o"}. The recorded argument files end with a line feed, so this turns them into clean lists.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A folder with a stand-in `ssh`. Each run records its arguments, the five helper variables,
// its standard input and its process id under the name of the run ("install" for a password
// run, "check" for a BatchMode=yes run), and answers with the files {run}.out, {run}.err,
// {run}.code and {run}.sleep when present.
class StandInSsh : public ::testing::Test {
 protected:
  // ignore_sigpipe is called before any client starts. The deaf-client test writes 200000 bytes
  // into a closed input and expects a result rather than a dead test process.
  void SetUp() override {
    ignore_sigpipe();
    fs::create_directory(dir_ / "bin");
    const fs::path ssh = dir_ / "bin" / "ssh";
    // The run is named "check" as soon as any argument equals BatchMode=yes. `${v+yes}` logs only
    // variables that are set, so an empty value is recorded but an absent one is not. Standard
    // input is read to its end before the optional sleep, so install.stdin is complete even in the
    // deadline tests. A missing .code file makes the exit status 0.
    write_script(ssh,
          "#!/bin/sh\n"
          "D='" + dir_.string() + "'\n"
          "run=install\n"
          "for a in \"$@\"; do [ \"$a\" = BatchMode=yes ] && run=check; done\n"
          "echo $$ > \"$D/$run.pid\"\n"
          ": > \"$D/$run.args\"\n"
          "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$D/$run.args\"; done\n"
          ": > \"$D/$run.env\"\n"
          "for v in SSH_ASKPASS SSH_ASKPASS_REQUIRE DISPLAY ZAV_ASKPASS_MODE ZAV_ASKPASS_PASSWORD; do\n"
          "  eval \"set=\\${$v+yes}\"\n"
          "  if [ \"$set\" = yes ]; then eval \"printf '%s=%s\\n' $v \\\"\\$$v\\\"\" >> \"$D/$run.env\"; fi\n"
          "done\n"
          "cat > \"$D/$run.stdin\"\n"
          "if [ -f \"$D/$run.sleep\" ]; then sleep \"$(cat \"$D/$run.sleep\")\"; fi\n"
          "if [ -f \"$D/$run.out\" ]; then cat \"$D/$run.out\"; fi\n"
          "if [ -f \"$D/$run.err\" ]; then cat \"$D/$run.err\" >&2; fi\n"
          "exit \"$(cat \"$D/$run.code\" 2>/dev/null || echo 0)\"\n");
    hotspot_.id = "pi";
    hotspot_.name = "Shack Pi";
    hotspot_.host = "192.168.1.50";
    hotspot_.user = "pi-star";
  }

  // Puts the scripted ssh's folder first on PATH, so the bare program name "ssh" passed to
  // install_key_over_ssh resolves to it. DISPLAY still reaches the check run from the test process
  // (see the check.env expectation), so this list is not the whole environment.
  std::vector<std::string> env() const { return {"PATH=" + (dir_ / "bin").string() + ":/usr/bin:/bin"}; }

  // All three files are written every time, with stderr empty by default, so a row never inherits
  // the previous row's stderr.
  void answer(const std::string& run, const std::string& out, int code, const std::string& err = "") {
    write_file(dir_ / (run + ".out"), out);
    write_file(dir_ / (run + ".code"), std::to_string(code));
    write_file(dir_ / (run + ".err"), err);
  }

  // The poll interval is forced to 5 ms whatever timing the caller passes, while the deadlines
  // stay as given. The key path here is the one expected after -i in the check arguments.
  InstallResult install(const std::string& key = kKey, const std::string& password = kPassword,
                        InstallTiming timing = {}) {
    timing.poll_interval = std::chrono::milliseconds(5);
    return install_key_over_ssh(hotspot_, "/home/op/.ssh/zav_harnwick", key, password, "ssh", kHelper, timing,
                                env());
  }

  // A run counts as having happened once its .args file exists, so callers delete that file to
  // reset it.
  bool ran(const std::string& run) const { return fs::exists(dir_ / (run + ".args")); }
  std::string recorded(const std::string& name) const { return read_file(dir_ / name); }

  // tmp_ must stay declared before dir_: members are initialised in declaration order, and dir_
  // reads tmp_.path().
  TempDir tmp_{"install"};
  const fs::path dir_ = tmp_.path();
  HotspotConfig hotspot_;
};

TEST_F(StandInSsh, EveryOutcomeOfTheTable) {
  struct Case {
    std::string name;
    std::string out;
    int code;
    std::string err;
    // The check run: none when it must not run.
    std::optional<std::pair<std::string, int>> check;
    InstallResult expected;
  };
  // As this table expects, a ZAV_FAIL marker decides the outcome whatever the exit status. Exit
  // 255 is mapped from stderr. ZAV_OK counts only with exit 0. The first line starting with "ZAV_"
  // is the result line, so "ZAV_STEP 1" before ZAV_OK fails, while a bare "ZAV" does not count and
  // is skipped. CR and blank lines are ignored, but a trailing blank breaks the match. The check
  // succeeds only with exit 0 and ZAV_KEY_OK somewhere in its output.
  const std::vector<Case> cases = {
      {"read-only", "ZAV_FAIL readonly\n", 1, "", std::nullopt, {false, false, kReadOnly}},
      {"read-only, exit 0", "ZAV_FAIL readonly\n", 0, "", std::nullopt, {false, false, kReadOnly}},
      {"write failed", "ZAV_FAIL write\n", 0, "", std::nullopt, {false, false, kWriteFailed}},
      {"write failed, exit 1", "ZAV_FAIL write\n", 1, "", std::nullopt, {false, false, kWriteFailed}},
      {"wrong password", "", 255, "pi-star@192.168.1.50: Permission denied (publickey,password).\n",
       std::nullopt, {false, false, kRefused}},
      {"name not found", "", 255,
       "ssh: Could not resolve hostname pi-star.lan: Name or service not known\n", std::nullopt,
       {false, false, "Host name not found. Check the address."}},
      {"refused", "", 255, "ssh: connect to host 192.168.1.50 port 22: Connection refused\n", std::nullopt,
       {false, false, "The Pi refused the connection. Is SSH enabled on it?"}},
      {"changed host key", "", 255,
       "@@@@\n@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\nHost key verification failed.\n",
       std::nullopt,
       {false, false,
        "The Pi's SSH identity changed (re-flashed card?). Remove its line from your known_hosts file, then retry."}},
      {"ok but exit 1", "ZAV_OK\n", 1, "", std::nullopt, {false, false, "ssh ended."}},
      {"ok but exit 1, stderr said why", "ZAV_OK\n", 1, "sh: 1: sync: not found\n", std::nullopt,
       {false, false, "ssh said: sh: 1: sync: not found"}},
      {"another ZAV_ line first", "hello\nZAV_STEP 1\nZAV_OK\n", 0, "", std::nullopt,
       {false, false, "ssh ended."}},
      {"trailing blank", "ZAV_OK \n", 0, "", std::nullopt, {false, false, "ssh ended."}},
      {"no result line", "", 0, "", std::nullopt, {false, false, "ssh ended."}},
      {"short ZAV line", "ZAV\nZAV_OK\n", 0, "", std::make_pair(std::string("ZAV_KEY_OK\n"), 0),
       {true, true, kWorks}},
      {"CR LF line ends", "\r\n\nZAV_OK\r\n", 0, "", std::make_pair(std::string("ZAV_KEY_OK\r\n"), 0),
       {true, true, kWorks}},
      {"installed, key login works", "ZAV_OK\n", 0, "", std::make_pair(std::string("ZAV_KEY_OK\n"), 0),
       {true, true, kWorks}},
      {"key-ok inside a longer line", "ZAV_OK\n", 0, "",
       std::make_pair(std::string("motd\nxxZAV_KEY_OKyy"), 0), {true, true, kWorks}},
      {"key login refused", "ZAV_OK\n", 0, "", std::make_pair(std::string(""), 255),
       {true, false, kLoginFails}},
      {"key-ok but exit 1", "ZAV_OK\n", 0, "", std::make_pair(std::string("ZAV_KEY_OK\n"), 1),
       {true, false, kLoginFails}},
      {"check prints nothing", "ZAV_OK\n", 0, "", std::make_pair(std::string("connected\n"), 0),
       {true, false, kLoginFails}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // check.out and check.code are removed so that a row without a check answer cannot reuse the
    // previous row's answer. The .args files are removed so that ran() reflects this row only.
    for (const char* f : {"install.args", "check.args", "check.out", "check.code"}) fs::remove(dir_ / f);
    answer("install", c.out, c.code, c.err);
    if (c.check) answer("check", c.check->first, c.check->second);
    InstallResult r = install();
    EXPECT_EQ(r.ok, c.expected.ok);
    EXPECT_EQ(r.key_login_works, c.expected.key_login_works);
    EXPECT_EQ(r.message, c.expected.message);
    // The check runs exactly when the install run reported success.
    EXPECT_EQ(ran("check"), c.expected.ok);
    EXPECT_EQ(r.message.find(kPassword), std::string::npos);
  }
}

// install_key_over_ssh is called directly here with the key path "/k" and the default timing. Each
// rejection must come before ssh is started.
TEST_F(StandInSsh, ChecksBeforeAnyRun) {
  HotspotConfig nameless = hotspot_;
  // A name of blanks counts as no name, so names are trimmed before the check.
  nameless.name = "  ";
  EXPECT_EQ(install_key_over_ssh(nameless, "/k", kKey, kPassword, "ssh", kHelper, {}, env()),
            (InstallResult{false, false, "Give the hotspot a name."}));
  HotspotConfig bad_user = hotspot_;
  bad_user.user = "pi star";
  EXPECT_EQ(install_key_over_ssh(bad_user, "/k", kKey, kPassword, "ssh", kHelper, {}, env()).message,
            "The user name can only use letters, numbers, dots, dashes and underscores.");
  EXPECT_EQ(install(kKey, ""), (InstallResult{false, false, "Type the Pi's password first."}));
  // A password of blanks is a password: it is not trimmed.
  answer("install", "ZAV_FAIL write\n", 0);
  EXPECT_EQ(install(kKey, "   ").message, kWriteFailed);
  // Cleared here so that the final check proves none of the three bad keys below started ssh.
  fs::remove(dir_ / "install.args");
  // The three keys rejected here are an empty key, a key with a single quote and a key with a tab.
  for (const std::string key : {"", "ssh-ed25519 AAAA it's", "ssh-ed25519 AAAA\tx"}) {
    EXPECT_EQ(install(key), (InstallResult{false, false, "The public key contains unexpected characters."}));
  }
  EXPECT_FALSE(ran("install"));
}

// Both runs are traced through one successful install with port 2222.
TEST_F(StandInSsh, ArgumentsEnvironmentAndInputOfBothRuns) {
  hotspot_.port = 2222;
  answer("install", "ZAV_OK\n", 0);
  answer("check", "ZAV_KEY_OK\n", 0);
  ASSERT_EQ(install(), (InstallResult{true, true, kWorks}));

  // The install run allows only password or keyboard-interactive login, with a single prompt and
  // no public key. It then runs "sh -s" on the Pi, which reads the script from standard input. The
  // first seven arguments are shared with the check run.
  EXPECT_EQ(lines(recorded("install.args")),
            (std::vector<std::string>{"-T", "-o", "StrictHostKeyChecking=accept-new", "-o", "ConnectTimeout=10",
                                      "-o", "LogLevel=ERROR", "-p", "2222", "-o", "BatchMode=no", "-o",
                                      "PubkeyAuthentication=no", "-o",
                                      "PreferredAuthentications=password,keyboard-interactive", "-o",
                                      "NumberOfPasswordPrompts=1", "pi-star@192.168.1.50", "sh", "-s"}));
  // The check run uses BatchMode=yes and IdentitiesOnly with the key file, and runs a single echo
  // whose output has_key_ok_line looks for.
  EXPECT_EQ(lines(recorded("check.args")),
            (std::vector<std::string>{"-T", "-o", "StrictHostKeyChecking=accept-new", "-o", "ConnectTimeout=10",
                                      "-o", "LogLevel=ERROR", "-p", "2222", "-o", "BatchMode=yes", "-o",
                                      "IdentitiesOnly=yes", "-i", "/home/op/.ssh/zav_harnwick",
                                      "pi-star@192.168.1.50", "echo ZAV_KEY_OK"}));
  // The variables appear in the order of the script's own loop, not in the order the program sets
  // them.
  EXPECT_EQ(recorded("install.env"),
            "SSH_ASKPASS=" + kHelper + "\nSSH_ASKPASS_REQUIRE=force\nDISPLAY=zav-askpass\nZAV_ASKPASS_MODE=1\n"
            "ZAV_ASKPASS_PASSWORD=" + kPassword + "\n");
  // The check runs with the plain environment: no helper, no password.
  const char* display = std::getenv("DISPLAY");
  // The check run must get none of the five helper variables except a DISPLAY inherited from the
  // test process, if the test process has one.
  EXPECT_EQ(recorded("check.env"), display != nullptr ? "DISPLAY=" + std::string(display) + "\n" : "");
  // The install run's input is exactly the generated script, and the check run gets empty input.
  EXPECT_EQ(recorded("install.stdin"), *pi_install_script(kKey));
  EXPECT_EQ(recorded("check.stdin"), "");
  // Our own environment never held the password.
  EXPECT_EQ(std::getenv("ZAV_ASKPASS_PASSWORD"), nullptr);
  EXPECT_EQ(std::getenv("SSH_ASKPASS"), nullptr);
}

// Without a port, LogLevel=ERROR at index 6 is followed directly by the "-o" of BatchMode=no.
TEST_F(StandInSsh, NoPortNoDashP) {
  answer("install", "ZAV_FAIL write\n", 0);
  install();
  const auto args = lines(recorded("install.args"));
  EXPECT_EQ(std::find(args.begin(), args.end(), "-p"), args.end());
  EXPECT_EQ(args[6], "LogLevel=ERROR");
  EXPECT_EQ(args[7], "-o");
  // The seven shared arguments come first, and "-p" with the port is appended only when a port is
  // given; 65535, the largest port, is accepted.
  EXPECT_EQ(install_ssh_args(std::nullopt).size(), 7u);
  EXPECT_EQ(install_ssh_args(65535), (std::vector<std::string>{"-T", "-o", "StrictHostKeyChecking=accept-new",
                                                                "-o", "ConnectTimeout=10", "-o", "LogLevel=ERROR",
                                                                "-p", "65535"}));
}

// PATH points to a folder that does not exist, so starting "ssh" fails with ENOENT. The error text
// appears in parentheses inside the message.
TEST_F(StandInSsh, ClientThatCannotStart) {
  const std::string expected =
      "Could not start ssh (No such file or directory). Install the openssh-client package with your system's "
      "package manager.";
  EXPECT_EQ(install_key_over_ssh(hotspot_, "/k", kKey, kPassword, "ssh", kHelper, {},
                                 {"PATH=" + (dir_ / "nothing-here").string()}),
            (InstallResult{false, false, expected}));
  // An SshCommand is built as {program, arguments, environment}. When the program cannot start,
  // run_ssh_with_deadline returns an error instead of output, with the same message.
  auto r = run_ssh_with_deadline({"/nonexistent/ssh", {}, {}}, "", std::chrono::seconds(1));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), expected);
}

// No process of the group runs any more (a zombie waiting for whoever adopted it does not count).
bool group_gone(pid_t pgid) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_file(entry.path() / "stat");
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    std::istringstream fields(stat.substr(paren + 2));
    char state = 0;
    long ppid = 0, pgrp = 0;
    fields >> state >> ppid >> pgrp;
    if (pgrp == pgid && state != 'Z' && state != 'X') return false;
  }
  return true;
}

// The recorded shell id is passed to group_gone as a group id, so the client must lead its own
// process group. Killing that group must also take the shell's `sleep` child. The 300 ms deadline
// cuts the 30 s sleep short.
TEST_F(StandInSsh, InstallRunPastItsDeadlineIsTerminatedWithItsGroup) {
  answer("install", "ZAV_OK\n", 0);
  write_file(dir_ / "install.sleep", "30");
  InstallTiming timing;
  timing.install_deadline = std::chrono::milliseconds(300);
  timing.poll_interval = std::chrono::milliseconds(10);
  EXPECT_EQ(install(kKey, kPassword, timing), (InstallResult{false, false, kTimedOut}));
  // The stand-in and its `sleep` are gone.
  const pid_t pid = std::stoi(recorded("install.pid"));
  EXPECT_TRUE(group_gone(pid));
  EXPECT_FALSE(ran("check"));
}

// A late check does not undo the install: ok stays true and only key_login_works is false.
TEST_F(StandInSsh, CheckRunPastItsDeadlineCountsAsAFailedKeyLogin) {
  answer("install", "ZAV_OK\n", 0);
  answer("check", "ZAV_KEY_OK\n", 0);
  write_file(dir_ / "check.sleep", "30");
  InstallTiming timing;
  timing.check_deadline = std::chrono::milliseconds(300);
  timing.poll_interval = std::chrono::milliseconds(10);
  EXPECT_EQ(install(kKey, kPassword, timing), (InstallResult{true, false, kLoginFails}));
  EXPECT_TRUE(group_gone(std::stoi(recorded("check.pid"))));
}

// The script echoes its input back with `cat`, writes to stderr and exits with its first argument.
// That lets one client show that input, both streams and the exit status are all passed through.
TEST_F(StandInSsh, RunWithDeadlineCollectsBothStreamsAndTheExitCode) {
  const fs::path script = dir_ / "bin" / "client";
  write_script(script, "#!/bin/sh\ncat\necho 'to stderr' >&2\nexit \"$1\"\n");
  auto ok = run_ssh_with_deadline({script.string(), {"0"}, {}}, "line 1\nline 2\n", std::chrono::seconds(20));
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok.value().stdout_text, "line 1\nline 2\n");
  EXPECT_EQ(ok.value().stderr_text, "to stderr\n");
  EXPECT_TRUE(ok.value().success);
  EXPECT_FALSE(ok.value().timed_out);

  auto failed = run_ssh_with_deadline({script.string(), {"255"}, {}}, "", std::chrono::seconds(20));
  ASSERT_TRUE(failed.ok());
  EXPECT_FALSE(failed.value().success);
  EXPECT_FALSE(failed.value().timed_out);

  // A stream that is not UTF-8 as a whole gives the empty text; the other stays.
  write_file(script, "#!/bin/sh\nprintf 'ok\\n\\377\\n'\necho fine >&2\n");
  auto bytes = run_ssh_with_deadline({script.string(), {}, {}}, "", std::chrono::seconds(20));
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes.value().stdout_text, "");
  EXPECT_EQ(bytes.value().stderr_text, "fine\n");
  EXPECT_TRUE(bytes.value().success);

  // A client that never reads its input: the write fails quietly.
  write_file(script, "#!/bin/sh\nexec 0<&-\necho gone\n");
  auto deaf = run_ssh_with_deadline({script.string(), {}, {}}, std::string(200000, 'x'), std::chrono::seconds(20));
  ASSERT_TRUE(deaf.ok());
  EXPECT_EQ(deaf.value().stdout_text, "gone\n");
}

TEST_F(StandInSsh, RunWithDeadlineTerminatesTheWholeGroup) {
  const fs::path script = dir_ / "bin" / "client";
  // A grandchild in the client's group holds both pipes open.
  write_script(script, "#!/bin/sh\necho $$ > '" + (dir_ / "pid").string() + "'\necho started\nsleep 30 &\nsleep 30\n");
  // The fourth argument is the poll interval. "started" is printed before the deadline and must
  // survive the kill.
  auto r = run_ssh_with_deadline({script.string(), {}, {}}, "", std::chrono::milliseconds(300),
                                 std::chrono::milliseconds(10));
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value().timed_out);
  EXPECT_FALSE(r.value().success);
  EXPECT_EQ(r.value().stdout_text, "started\n");
  EXPECT_TRUE(group_gone(std::stoi(recorded("pid"))));
}

// setsid puts the sleeper outside the client's group, so killing the group cannot close its copy
// of stdout. The client exits normally, so the result is a success, not a timeout, once the
// readers stop waiting.
TEST_F(StandInSsh, ReadersGiveUpWhenAProcessOutsideTheGroupHoldsThePipes) {
  const fs::path script = dir_ / "bin" / "client";
  // The client ends at once, but a process in a session of its own keeps its output open.
  write_script(script, "#!/bin/sh\nsetsid sh -c 'echo $$ > \"$0\"; exec sleep 30' '" + (dir_ / "escaped").string() +
                          "' &\necho done\n");
  auto r = run_ssh_with_deadline({script.string(), {}, {}}, "", std::chrono::milliseconds(300),
                                 std::chrono::milliseconds(10));
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value().success);
  EXPECT_FALSE(r.value().timed_out);
  EXPECT_EQ(r.value().stdout_text, "done\n");
  const std::string escaped = recorded("escaped");
  // The file may still be empty if the detached shell had not written its id yet. In that case the
  // sleeper is left to end by itself.
  if (!escaped.empty()) ::kill(std::stoi(escaped), SIGKILL);
}

// The aggregate is {stdout, stderr, success, timed_out}. The marker may sit anywhere in stdout,
// but it must come with success and is ignored on stderr.
TEST(HasKeyOkLine, NeedsSuccessAndTheMarker) {
  EXPECT_TRUE(has_key_ok_line({"ZAV_KEY_OK\n", "", true, false}));
  EXPECT_TRUE(has_key_ok_line({"banner ZAV_KEY_OK!", "", true, false}));
  EXPECT_FALSE(has_key_ok_line({"ZAV_KEY_OK\n", "", false, false}));
  EXPECT_FALSE(has_key_ok_line({"ZAV_KEY_O\n", "", true, false}));
  EXPECT_FALSE(has_key_ok_line({"", "ZAV_KEY_OK", true, false}));
}

// The key is trimmed and stored once: "PUB='" is five characters, so a search from offset 10 finds
// no second copy. The body is only defined as zav_install_key and is called on the last line.
// Empty keys and keys with a quote get no script.
TEST(PiInstallScript, HoldsTheTrimmedKeyOnceInItsFirstLine) {
  auto script = pi_install_script("  " + kKey + " \n");
  ASSERT_TRUE(script.has_value());
  // Everything after the key line runs only once the closing call has arrived.
  EXPECT_TRUE(script->starts_with("PUB='" + kKey + "'\nzav_install_key() {\nremounted=0\n"));
  EXPECT_EQ(script->find("__KEY__"), std::string::npos);
  EXPECT_EQ(script->find(kKey, 10), std::string::npos);
  EXPECT_TRUE(script->ends_with("\necho \"$result\"\n}\nzav_install_key\n"));
  EXPECT_FALSE(pi_install_script("").has_value());
  EXPECT_FALSE(pi_install_script("ssh-ed25519 AAAA'; reboot; '").has_value());
}

// The script itself, run by the local shell as the Pi's would run it, in a home of its own.
class InstallScriptLocally : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "home");
  }
  // The environment list holds only HOME, so the script writes into the fixture's own home. An
  // unsuccessful run is reported with its stderr.
  std::string run_script() {
    SshCommand sh{"/bin/sh", {"-s"}, {"HOME=" + (dir_ / "home").string()}};
    auto r = run_ssh_with_deadline(sh, *pi_install_script(kKey), std::chrono::seconds(20));
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.value().success) << r.value().stderr_text;
    return r.value().stdout_text;
  }
  // Runs `script` with a home that does not exist (so the probe fails, as on Pi-Star's read-only
  // root) and stand-in `sudo` and `mount` first on PATH. `mount` without arguments lists the root
  // file system with the options `root` ("ro" or "rw"); otherwise it logs its arguments to
  // mount.log and ends with `mount_code`.
  SshRunOutput run_read_only(const std::string& script, int mount_code, const std::string& root = "ro") {
    const fs::path stubs = dir_ / "stubs";
    fs::create_directories(stubs);
    write_script(stubs / "mount", "#!/bin/sh\nif [ $# = 0 ]; then\n  echo 'proc on /proc type proc (rw,relatime)'\n"
                                  "  echo '/dev/mmcblk0p2 on / type ext4 (" + root + ",noatime)'\n  exit 0\nfi\n"
                                  "echo \"$*\" >> '" + (dir_ / "mount.log").string() + "'\nexit " +
                               std::to_string(mount_code) + "\n");
    write_script(stubs / "sudo", "#!/bin/sh\n[ \"$1\" = -n ] && shift\nexec \"$@\"\n");
    SshCommand sh{"/bin/sh",
                  {"-s"},
                  {"HOME=" + (dir_ / "no-home").string(), "PATH=" + stubs.string() + ":/usr/bin:/bin"}};
    auto r = run_ssh_with_deadline(sh, script, std::chrono::seconds(20), std::chrono::milliseconds(5));
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.value() : SshRunOutput{};
  }
  std::string mount_log() const { return read_file(dir_ / "mount.log"); }
  fs::path keys() const { return dir_ / "home" / ".ssh" / "authorized_keys"; }
  TempDir tmp_{"script"};
  const fs::path dir_ = tmp_.path();
};

TEST_F(InstallScriptLocally, ReadOnlyHomeRemountsBackOnlyWhatItSwitched) {
  // The remount to read-write works but does not help: switched back before giving up.
  SshRunOutput helped_nothing = run_read_only(*pi_install_script(kKey), 0);
  EXPECT_EQ(helped_nothing.stdout_text, "ZAV_FAIL readonly\n");
  EXPECT_FALSE(helped_nothing.success);
  // The rw remount "works", the probe still fails, and the script puts the root back to ro.
  EXPECT_EQ(mount_log(), "-o remount,rw /\n-o remount,ro /\n");
  // Neither remount works: the root stays as it was, nothing is remounted afterwards.
  fs::remove(dir_ / "mount.log");
  SshRunOutput refused = run_read_only(*pi_install_script(kKey), 1);
  EXPECT_EQ(refused.stdout_text, "ZAV_FAIL readonly\n");
  EXPECT_FALSE(refused.success);
  // With every remount failing, nothing was switched, so no ro remount follows.
  EXPECT_EQ(mount_log(), "-o remount,rw /\n-o remount,rw /\n");  // through sudo, then directly
  // The root was writable already (the home is unwritable for another reason): the remount to
  // read-write "works", but the script must not make the root read-only on its way out.
  fs::remove(dir_ / "mount.log");
  SshRunOutput writable = run_read_only(*pi_install_script(kKey), 0, "rw");
  EXPECT_EQ(writable.stdout_text, "ZAV_FAIL readonly\n");
  // The listing already shows rw, so the script switched nothing and must not remount the root ro.
  EXPECT_EQ(mount_log(), "-o remount,rw /\n");
}

TEST_F(InstallScriptLocally, AScriptCutShortInTransitDoesNothing) {
  // Cut at every line end and in the middle of every line: nothing is remounted, nothing is
  // printed on standard output (the result line would be misread), no folder is made.
  const std::string script = *pi_install_script(kKey);
  // Each line gives a cut at its middle and one just after its line feed, except after the last
  // one. For "ab\ncd\n" the cuts are 1, 3 and 4.
  std::vector<std::size_t> cuts;
  std::size_t start = 0;
  for (std::size_t nl = script.find('\n'); nl != std::string::npos; nl = script.find('\n', nl + 1)) {
    cuts.push_back(start + (nl - start) / 2);
    if (nl + 1 < script.size()) cuts.push_back(nl + 1);
    start = nl + 1;
  }
  // More than 50 cuts means a script of well over 25 lines, so a broken split loop cannot pass
  // with only a few cuts.
  ASSERT_GT(cuts.size(), 50u);
  for (std::size_t cut : cuts) {
    SCOPED_TRACE(script.substr(0, cut));
    fs::remove(dir_ / "mount.log");
    SshRunOutput r = run_read_only(script.substr(0, cut), 0);
    EXPECT_EQ(r.stdout_text, "");
    EXPECT_EQ(mount_log(), "");
  }
  // The script must not create the missing home, not even on the full run below.
  EXPECT_FALSE(fs::exists(dir_ / "no-home"));
  // The whole script, for contrast, does remount.
  EXPECT_EQ(run_read_only(script, 0).stdout_text, "ZAV_FAIL readonly\n");
  EXPECT_NE(mount_log(), "");
}

TEST_F(InstallScriptLocally, AppendsOnceAndKeepsAnUnterminatedLastKeyIntact) {
  fs::create_directories(dir_ / "home" / ".ssh");
  // The existing key has no final line feed. The script adds one before appending, so the two keys
  // do not merge into one line.
  write_file(keys(), "ssh-rsa OLDKEY old");  // no final line feed
  EXPECT_EQ(run_script(), "ZAV_OK\n");
  EXPECT_EQ(read_file(keys()), "ssh-rsa OLDKEY old\n" + kKey + "\n");
  EXPECT_EQ(run_script(), "ZAV_OK\n");
  EXPECT_EQ(read_file(keys()), "ssh-rsa OLDKEY old\n" + kKey + "\n");
  // After the second run, authorized_keys must be mode 600 and .ssh mode 700, and the probe file
  // must be gone.
  EXPECT_EQ(fs::status(keys()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(dir_ / "home" / ".ssh").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(dir_ / "home" / ".zav_probe"));
}

// Only a whole line equal to the key counts as present. A line with options in front of the key
// does not, so the key is appended again.
TEST_F(InstallScriptLocally, AKeyOnlyContainedInALongerLineIsStillAdded) {
  fs::create_directories(dir_ / "home" / ".ssh");
  write_file(keys(), "from=\"10.0.0.1\" " + kKey + "\n");
  EXPECT_EQ(run_script(), "ZAV_OK\n");
  EXPECT_EQ(read_file(keys()), "from=\"10.0.0.1\" " + kKey + "\n" + kKey + "\n");
}

}  // namespace
}  // namespace harnwick
