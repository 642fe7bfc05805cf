// OmniRigSource against a stand-in "powershell.exe" first on PATH: a shell script that checks
// its arguments, decodes the command it was given and prints scripted lines.
#include "hotspot-link/radio/omnirig_source.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "test_files.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;

// The stand-in: refuses unexpected arguments, writes the decoded command to command.txt and its
// pid to pid.txt, prints lines.txt, then runs `tail.sh` (which may hang or exit with a code).
constexpr std::string_view kStandIn = R"sh(#!/bin/sh
dir=$(dirname "$0")
echo $$ > "$dir/pid.txt"
if [ "$#" -ne 6 ] || [ "$1" != -NoProfile ] || [ "$2" != -NonInteractive ] || [ "$3" != -ExecutionPolicy ] \
   || [ "$4" != Bypass ] || [ "$5" != -EncodedCommand ]; then
  echo "bad arguments: $*" > "$dir/command.txt"
  exit 9
fi
printf '%s' "$6" | base64 -d | iconv -f UTF-16LE -t UTF-8 > "$dir/command.txt"
cat "$dir/lines.txt"
. "$dir/tail.sh"
)sh";

// Whether the process still runs (a zombie waiting for its reaper has ended). A killed process
// may take a moment to go: wait for that, with a generous hang guard.
bool alive(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    if (pid <= 0) return false;
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (stat.empty() || close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') return false;
    if (std::chrono::steady_clock::now() > deadline) return true;
    std::this_thread::sleep_for(10ms);
  }
}

class OmniRigSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { write_script(dir_.path() / "powershell.exe", kStandIn); }

  // Runs one session of a rig-1 source with the given output and tail; collects the readings.
  SessionResult run_session(const std::string& lines, const std::string& tail, StopFlag& stop) {
    write_file(dir_.path() / "lines.txt", lines);
    write_file(dir_.path() / "tail.sh", tail);
    OmniRigSource source(1);
    source.set_extra_env({"PATH=" + dir_.path().string() + ":/usr/bin:/bin"});
    return source.run(stop, [&](const RigReading& r) { readings_.push_back(r); });
  }

  pid_t stand_in_pid() {
    const auto text = read_file(dir_.path() / "pid.txt");
    return parse_i32(trim(text)).value_or(-1);
  }

  TempDir dir_{"omnirig"};
  std::vector<RigReading> readings_;
};

TEST_F(OmniRigSourceTest, ReadsLinesUntilTheScriptReportsAReadFailure) {
  StopFlag stop{false};
  const std::string lines =
      "OR|14074000|33554432|4|On-line|2097152|IC-7300|14074000|14080000|256|\r\n"
      "OR|14074000|33554432|4|On-line|2097152|IC-7300|14074000|14080000|128|0|unexpected|field\n"
      "WARNING: something PowerShell says\n"
      "OR|14074000|33554432|3|Rig is not responding|2097152|IC-7300\n"
      "OR|7074000|134217728|4|On-line|4194304|Rig \xE9 \x81|||||\n"
      "ERR|READ\n"
      "OR|1|1|4|never read|0|x\n";
  const SessionResult result = run_session(lines, "exit 3\n", stop);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (SourceError{"OmniRig stopped answering.", FailureKind::dropped}));
  EXPECT_EQ(read_file(dir_.path() / "command.txt"), omnirig_script(1));

  ASSERT_EQ(readings_.size(), 4u);
  EXPECT_EQ(readings_[0].split, Tristate::yes);
  EXPECT_EQ(readings_[0].tx_vfo, Vfo::B);
  EXPECT_EQ(readings_[1].split, Tristate::no);
  EXPECT_EQ(readings_[2].freq_hz, std::nullopt);  // not online
  EXPECT_EQ(readings_[2].rig_status, "Rig is not responding");
  EXPECT_EQ(readings_[3].freq_hz, 7074000u);
  EXPECT_EQ(readings_[3].mode, "DIG-U");
  EXPECT_EQ(readings_[3].transmitting, Tristate::yes);
  // A rig name in another code page is read lossily; the reader goes on.
  EXPECT_EQ(readings_[3].rig_type, "Rig \xEF\xBF\xBD \xEF\xBF\xBD");
  EXPECT_FALSE(alive(stand_in_pid()));
}

TEST_F(OmniRigSourceTest, SessionEndings) {
  struct {
    const char* name;
    std::string lines;
    std::string tail;
    SourceError error;
  } cases[] = {
      {"not installed", "ERR|NOOMNIRIG\n", "exit 2\n",
       {"OmniRig is not installed. Install it from https://www.dxatlas.com/omnirig, set up your rig in it, then "
        "press Reconnect all.",
        FailureKind::other}},
      {"output ends", "OR|14074000|33554432|4|On-line|2097152|IC-7300\n", "exit 0\n",
       {"The OmniRig reader stopped.", FailureKind::dropped}},
      {"output closed while the process lives on", "", "exec >/dev/null; sleep 0.2\n",
       {"The OmniRig reader stopped.", FailureKind::dropped}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StopFlag stop{false};
    const SessionResult result = run_session(c.lines, c.tail, stop);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, c.error);
    EXPECT_FALSE(alive(stand_in_pid()));
  }
}

TEST_F(OmniRigSourceTest, StopWhileTheScriptHangsEndsItAndEverythingItStarted) {
  StopFlag stop{false};
  const std::string tail = "sleep 600 &\necho $! > \"$dir/child.txt\"\nwait\n";
  OmniRigSource source(1);
  source.set_extra_env({"PATH=" + dir_.path().string() + ":/usr/bin:/bin"});
  write_file(dir_.path() / "lines.txt", "OR|14074000|33554432|4|On-line|2097152|IC-7300\n");
  write_file(dir_.path() / "tail.sh", tail);
  const Killer killer = source.killer();
  std::atomic<bool> got_reading{false};
  SessionResult result = SourceError{"not ended", FailureKind::other};
  std::thread worker([&] { result = source.run(stop, [&](const RigReading&) { got_reading = true; }); });
  // The shell creates child.txt before it writes the number into it: wait for the number.
  const auto child_pid = [&] { return parse_i32(trim(read_file(dir_.path() / "child.txt"))); };
  const auto deadline = std::chrono::steady_clock::now() + 20s;  // a hang guard only
  while ((!got_reading || !child_pid()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(got_reading);
  stop.store(true);
  killer();
  worker.join();
  EXPECT_FALSE(result);
  EXPECT_FALSE(alive(stand_in_pid()));
  const auto child = child_pid();
  ASSERT_TRUE(child);
  EXPECT_FALSE(alive(*child));
  killer();  // calling it again, with nothing running, is harmless
}

TEST_F(OmniRigSourceTest, StopAlreadySetStartsNothing) {
  StopFlag stop{true};
  EXPECT_FALSE(run_session("OR|1|1|4|x|0|y\n", "", stop));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "pid.txt"));
  EXPECT_TRUE(readings_.empty());
}

TEST(OmniRigSourceStart, WithoutPowerShellTheSessionFailsWithTheStartSentence) {
  TempDir empty("no-powershell");
  OmniRigSource source(1);
  source.set_extra_env({"PATH=" + empty.path().string()});
  StopFlag stop{false};
  const SessionResult result = source.run(stop, [](const RigReading&) {});
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (SourceError{"Could not start PowerShell (No such file or directory). OmniRig readings need "
                                  "Windows.",
                                  FailureKind::other}));
}

}  // namespace
}  // namespace harnwick
