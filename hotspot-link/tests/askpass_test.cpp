// The password-helper mode: the answer rule, and the helper as a process of its own (started as
// the SSH client starts it).
#include "hotspot-link/askpass.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/process.h"

#ifndef HARNWICK_ASKPASS_HELPER
#error "HARNWICK_ASKPASS_HELPER names the helper executable (see hotspot-link/CMakeLists.txt)"
#endif

namespace harnwick {
namespace {

// Records every written piece of text and counts flushes, so the table test can check that a
// served answer is flushed exactly once and that an unserved one neither writes nor flushes.
class StringSink : public TextSink {
 public:
  void write(std::string_view text) override { text_ += text; }
  void flush() override { ++flushes_; }
  std::string text_;
  int flushes_ = 0;
};

// Going by the table, only a mode of exactly "1" serves. Padded, empty, longer or word forms all
// leave the sink untouched. When served, a prompt containing the lower-case "(yes/no" gets "yes",
// and any other prompt gets the password plus a newline. An unset or empty password gives a bare
// newline.
TEST(AnswerAskpass, AnswersOnlyInModeOne) {
  struct Case {
    std::optional<std::string> mode;
    std::optional<std::string> password;
    std::string prompt;
    bool served;
    std::string output;
  };
  const Case cases[] = {
      {"1", "s3cret", "pi-star@192.168.1.50's password: ", true, "s3cret\n"},
      {"1", " pass with blanks ", "Password:", true, " pass with blanks \n"},  // used exactly
      {"1", "s3cret",
       "The authenticity of host '[127.0.0.1]:2222' can't be established.\nAre you sure you want to "
       "continue connecting (yes/no/[fingerprint])? ",
       true, "yes\n"},
      {"1", "s3cret", "continue (yes/no)?", true, "yes\n"},
      {"1", "s3cret", "continue (YES/NO)?", true, "s3cret\n"},  // case-sensitive
      {"1", "s3cret", "yes/no?", true, "s3cret\n"},            // needs the parenthesis
      {"1", std::nullopt, "password:", true, "\n"},
      {"1", "", "password:", true, "\n"},
      {"1", "s3cret", "", true, "s3cret\n"},
      {std::nullopt, "s3cret", "password:", false, ""},
      {"0", "s3cret", "password:", false, ""},
      {"", "s3cret", "password:", false, ""},
      {"yes", "s3cret", "password:", false, ""},
      {"true", "s3cret", "password:", false, ""},
      {"1 ", "s3cret", "password:", false, ""},
      {" 1", "s3cret", "password:", false, ""},
      {"1\n", "s3cret", "password:", false, ""},
      {"11", "s3cret", "password:", false, ""},
  };
  for (const auto& c : cases) {
    StringSink sink;
    // value_or keeps an unset mode printable, so a failure names the case that broke.
    EXPECT_EQ(answer_askpass(c.mode, c.password, c.prompt, sink), c.served) << c.mode.value_or("<unset>");
    EXPECT_EQ(sink.text_, c.output) << c.mode.value_or("<unset>") << " / " << c.prompt;
    // A served answer is flushed once; a refused mode must not flush at all.
    EXPECT_EQ(sink.flushes_, c.served ? 1 : 0);
  }
}

// exit_code stays -1 when the spawn fails, so besides the ADD_FAILURE every exit-code check of
// that run also fails.
struct HelperRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Starts `program args` with the extra environment and collects both streams.
HelperRun run(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env) {
  ignore_sigpipe();
  SpawnOptions options;
  options.program = program;
  options.args = args;
  options.extra_env = env;
  auto spawned = Process::spawn(options);
  HelperRun r;
  if (!spawned.ok()) {
    ADD_FAILURE() << spawned.error();
    return r;
  }
  auto& p = *spawned.value();
  // Both streams are read to their end before wait(), so the parent does not block in wait while
  // the child has output left unread.
  read_outputs_to_end(p, r.out, r.err);
  r.exit_code = p.wait();
  return r;
}

// The path comes from the compile-time definition checked by the #error above.
const std::string kHelper = HARNWICK_ASKPASS_HELPER;

// The helper with the given mode and password; an unset value is removed with env -u, and so is
// DISPLAY unless given: the helper needs no display.
HelperRun helper(const std::optional<std::string>& mode, const std::optional<std::string>& password,
                 const std::vector<std::string>& prompt_args, const std::vector<std::string>& more_env = {}) {
  // The helper is started through env, so options given here as -u remove variables that the test
  // runner's own environment might otherwise pass on.
  std::vector<std::string> args = {"-u", "DISPLAY"};
  std::vector<std::string> env = more_env;
  // A set value travels in the environment given to env. An unset one becomes a -u removal, so a
  // value inherited from the runner cannot stand in for "unset".
  if (mode) {
    env.push_back("ZAV_ASKPASS_MODE=" + *mode);
  } else {
    args.insert(args.end(), {"-u", "ZAV_ASKPASS_MODE"});
  }
  if (password) {
    env.push_back("ZAV_ASKPASS_PASSWORD=" + *password);
  } else {
    args.insert(args.end(), {"-u", "ZAV_ASKPASS_PASSWORD"});
  }
  // The helper path comes after every env option, so env runs it as the command and the prompts
  // become its arguments.
  args.push_back(kHelper);
  args.insert(args.end(), prompt_args.begin(), prompt_args.end());
  return run("/usr/bin/env", args, env);
}

TEST(AskpassProcess, WritesThePasswordOrYesAndEndsWithZero) {
  // The blank, both quote marks and the dollar sign show that the password is written byte for
  // byte, with no quoting or expansion.
  const std::string password = "pa ss'w\"d $HOME";
  HelperRun pw = helper("1", password, {"pi-star@127.0.0.1's password: "});
  EXPECT_EQ(pw.exit_code, 0);
  EXPECT_EQ(pw.out, password + "\n");
  EXPECT_EQ(pw.err, "");

  HelperRun yes = helper("1", password, {"Are you sure you want to continue connecting (yes/no/[fingerprint])? "});
  EXPECT_EQ(yes.exit_code, 0);
  EXPECT_EQ(yes.out, "yes\n");

  // With no prompt argument the helper answers with the password, like the empty-prompt row of the
  // table.
  HelperRun no_arg = helper("1", password, {});
  EXPECT_EQ(no_arg.exit_code, 0);
  EXPECT_EQ(no_arg.out, password + "\n");

  HelperRun unset = helper("1", std::nullopt, {"password:"});
  EXPECT_EQ(unset.exit_code, 0);
  EXPECT_EQ(unset.out, "\n");

  // A password that is not valid UTF-8 counts as unset.
  HelperRun invalid = helper("1", "\xff\xfe", {"password:"});
  EXPECT_EQ(invalid.exit_code, 0);
  EXPECT_EQ(invalid.out, "\n");

  // With the display the installation sets: still no window, the same answer.
  HelperRun display = helper("1", password, {"password:"}, {"DISPLAY=zav-askpass"});
  EXPECT_EQ(display.exit_code, 0);
  EXPECT_EQ(display.out, password + "\n");
}

// Each refused mode falls through to the helper main's start-up path.
TEST(AskpassProcess, OtherModesLeaveTheNormalStartUpAndWriteNothing) {
  for (const std::optional<std::string>& mode :
       {std::optional<std::string>(), std::optional<std::string>("0"), std::optional<std::string>("yes"),
        std::optional<std::string>("1 "), std::optional<std::string>(""), std::optional<std::string>("true"),
        std::optional<std::string>("1\n")}) {
    HelperRun r = helper(mode, "s3cret", {"password:"});
    EXPECT_EQ(r.out, "") << mode.value_or("<unset>");
    // Exit 3 and the standard-error line come only from main's fall-through path, which shows that
    // run_askpass_if_requested returned false.
    EXPECT_EQ(r.exit_code, 3) << mode.value_or("<unset>");  // the stand-in for the normal start-up
    EXPECT_EQ(r.err, "normal start-up\n");
  }
}

TEST(AskpassProcess, ClosedStandardOutputStillEndsWithZero) {
  // The shell runs the helper ($0 is the helper, $@ the prompt) with standard output closed by
  // >&-. It then reports the helper's status on standard error, so "exit=0" shows the helper ended
  // cleanly.
  HelperRun closed = run("/bin/sh",
                         {"-c", "\"$0\" \"$@\" >&-; echo \"exit=$?\" >&2", kHelper, "password:"},
                         {"ZAV_ASKPASS_MODE=1", "ZAV_ASKPASS_PASSWORD=s3cret"});
  EXPECT_EQ(closed.exit_code, 0);
  EXPECT_EQ(closed.out, "");
  EXPECT_EQ(closed.err, "exit=0\n");

  // A reader that has gone away (the write fails with a broken pipe).
  int p[2];
  // O_CLOEXEC keeps both ends out of the child. The dup2 copy on descriptor 1 drops the flag, so
  // the child holds only that write end.
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  ::close(p[0]);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, p[1], 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t def;
  sigemptyset(&def);
  // Ignored signals stay ignored across exec, and run() ignores SIGPIPE in this process. Resetting
  // it to default makes the helper meet the broken pipe with the default action.
  sigaddset(&def, SIGPIPE);  // as a fresh process gets it
  posix_spawnattr_setsigdefault(&attr, &def);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  std::string mode = "ZAV_ASKPASS_MODE=1", pw = "ZAV_ASKPASS_PASSWORD=s3cret", prompt = "password:";
  std::string helper_path = kHelper;
  char* argv[] = {helper_path.data(), prompt.data(), nullptr};
  // The child gets only these two variables, nothing from the test's environment.
  char* envp[] = {mode.data(), pw.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, helper_path.c_str(), &fa, &attr, argv, envp), 0);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(p[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A helper killed by SIGPIPE would fail here and report the signal, not an exit code.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace harnwick
