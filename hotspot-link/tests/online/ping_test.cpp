/*
 * Tests parse_ping_time on reply lines in several languages, then runs ping_host, start_pings and
 * collect_pings against a scripted `ping` placed first on PATH that logs its arguments and answers
 * by host name. The logged arguments show what was run and whether anything ran at all, and the
 * answers drive each way a ping can succeed or fail. collect_pings' handling of a throwing future
 * and the JSON text of ping_results_json are checked on their own.
 */
#include "hotspot-link/online/ping.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include "common/text.h"
#include "test_files.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;

// A "<" bound yields the smaller of its number and 0.5, so time<0.3ms gives 0.3 and time<7ms gives
// 0.5; a comma works as the decimal point, and the first line that yields a time wins.
TEST(ParsePingTime, ReadsReplyTimesOfEveryLanguage) {
  struct Case {
    const char* output;
    std::optional<double> ms;
  };
  const Case cases[] = {
      {"Reply from 192.168.1.1: bytes=32 time=12ms TTL=64\r\n", 12.0},
      {"Reply from 192.168.1.1: bytes=32 time<1ms TTL=64", 0.5},
      {"Antwort von 192.168.1.1: Bytes=32 Zeit=12ms TTL=64", 12.0},
      {"Antwort von 192.168.1.1: Bytes=32 Zeit<1ms TTL=64", 0.5},
      {"R\u00e9ponse de 10.0.0.1 : octets=32 temps=0,4 ms TTL=64", 0.4},
      {"time<0.3ms", 0.3},
      {"time<0,5ms", 0.5},
      {"time<7ms", 0.5},
      {"PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n"
       "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.088 ms\n\n"
       "--- 127.0.0.1 ping statistics ---\n"
       "1 packets transmitted, 1 received, 0% packet loss, time 0ms\n"
       "rtt min/avg/max/mdev = 0.088/0.088/0.088/0.000 ms\n",
       0.088},
      // A line without "=" or "<" before its first "ms", or with no number there, is skipped;
      // later "ms" of that line are not tried.
      {"reply in 5ms time=7ms\nbytes=32 time=9ms", 9.0},
      {"time=ms\ntime=1.2.3ms\ntime=,ms\ntime=2,5ms", 2.5},
      {"PING msn.test (1.2.3.4)\nReply: time=3ms", 3.0},
      {"no times here\n", std::nullopt},
      {"time 12ms", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_ping_time(c.output), c.ms) << c.output;
  }
  // Digits, commas and dots are kept, everything else dropped.
  EXPECT_EQ(keep_number_chars("a1,2.b3 <x>"), "1,2.3");
}

// A stand-in `ping` first on PATH: it writes its arguments and LC_ALL to LOG/HOST.args (the
// host's first 40 bytes) and answers by host.
class StandInPing : public ::testing::Test {
 protected:
  // The script takes the last argument as the host, logs all arguments and LC_ALL to a file named
  // by the host's first 40 bytes, and answers per host; any other host exits 1 silently. hang.test
  // writes its pid, then execs sleep, so that pid is the sleep's.
  void SetUp() override {
    bin_ = dir_.path() / "bin";
    log_ = dir_.path() / "log";
    std::filesystem::create_directories(bin_);
    std::filesystem::create_directories(log_);
    write_script(bin_ / "ping", R"(#!/bin/sh
for last in "$@"; do :; done
{ for a in "$@"; do printf '%s\n' "$a"; done; printf 'LC_ALL=%s\n' "$LC_ALL"; } > "$PING_LOG/$(printf %.40s "$last").args"
case "$last" in
  reply.test) echo "64 bytes from 10.0.0.1: icmp_seq=1 ttl=64 time=0.088 ms"; exit 0 ;;
  silent.test) echo "1 packets transmitted, 0 received, 100% packet loss, time 0ms"; exit 1 ;;
  failing.test) exit 2 ;;
  unreachable.test) echo "Reply from 10.0.0.254: Destination host UNREACHABLE. TTL=64"; exit 0 ;;
  german.test) echo "Antwort von 10.0.0.254: Zielhost nicht erreichbar."; exit 0 ;;
  expired.test) echo "Reply from 10.0.0.254: TTL expired in transit."; exit 0 ;;
  nomark.test) echo "reply from 10.0.0.1 in 12ms ttl=64"; exit 0 ;;
  streams.test)
    extra=$(cat)
    echo "unreachable" >&2
    echo "64 bytes from 10.0.0.1: icmp_seq=1 ttl=64 time=3 ms$extra"; exit 0 ;;
  hang.test) echo $$ > "$PING_LOG/hang.pid"; exec sleep 60 ;;
esac
exit 1
)");
    // bin_ comes first so this script is found before any system ping.
    options_.extra_env = {"PATH=" + bin_.string() + ":/usr/bin:/bin", "PING_LOG=" + log_.string()};
  }

  // One entry per newline-terminated line of the host's log; the script ends each line with a
  // newline.
  std::vector<std::string> args_of(const std::string& host) {
    std::string text = read_file(log_ / (host.substr(0, 40) + ".args"));
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
      lines.push_back(text.substr(start, nl - start));
    }
    return lines;
  }
  bool pinged(const std::string& host) {
    return std::filesystem::exists(log_ / (host.substr(0, 40) + ".args"));
  }

  TempDir dir_{"ping"};
  std::filesystem::path bin_;
  std::filesystem::path log_;
  PingOptions options_;
};

TEST_F(StandInPing, RunsPingWithTheLinuxArgumentsOnTheTrimmedHost) {
  PingResult r = ping_host("  reply.test\t", options_);
  // The result keeps the host as given, blanks included, while ping got it trimmed, after "--" so
  // it cannot be read as an option, with LC_ALL=C.
  EXPECT_EQ(r, (PingResult{"  reply.test\t", true, 0.088}));
  EXPECT_EQ(args_of("reply.test"),
            (std::vector<std::string>{"-n", "-c", "1", "-W", "1.5", "--", "reply.test", "LC_ALL=C"}));
}

// Every host is run, so a false here comes from exit status or output: unreachable or expired
// replies in either language, a non-zero exit, or no output. A time exists exactly when answered.
TEST_F(StandInPing, AnswersOnlyForARealEchoReply) {
  struct Case {
    const char* host;
    bool ok;
  };
  const Case cases[] = {
      {"reply.test", true},   {"silent.test", false},  {"failing.test", false},
      {"unreachable.test", false}, {"german.test", false}, {"expired.test", false},
      {"missing.test", false},
  };
  for (const auto& c : cases) {
    PingResult r = ping_host(c.host, options_);
    EXPECT_EQ(r.ok, c.ok) << c.host;
    EXPECT_EQ(r.ms.has_value(), c.ok) << c.host;
    EXPECT_TRUE(pinged(c.host)) << c.host;
  }
}

TEST_F(StandInPing, NoPingProgramIsNotAnswered) {
  // PATH names a directory that does not exist, so no ping can be started.
  options_.extra_env = {"PATH=" + (dir_.path() / "empty").string()};
  EXPECT_EQ(ping_host("reply.test", options_), (PingResult{"reply.test", false, std::nullopt}));
}

// "12ms" has no "=" or "<" before it, so no reply time is read; the answer still counts, with the
// time ping_host measured itself.
TEST_F(StandInPing, WithoutAReplyTimeTheMeasuredTimeIsTaken) {
  PingResult r = ping_host("nomark.test", options_);
  ASSERT_TRUE(r.ok);
  ASSERT_TRUE(r.ms.has_value());
  EXPECT_GT(*r.ms, 0.0);
  EXPECT_NE(*r.ms, 12.0);
}

TEST_F(StandInPing, InputAndErrorAreTheNullDevice) {
  // The stand-in reads its input to the end (nothing there) and writes "unreachable" to its
  // error output, which must not count.
  PingResult r = ping_host("streams.test", options_);
  EXPECT_TRUE(r.ok);
  // $extra is empty because the input is the null device, so the line ends in 3 ms.
  EXPECT_EQ(r.ms, 3.0);
}

TEST_F(StandInPing, RejectedHostsRunNothing) {
  // too_long plus "x" has 254 bytes, one past the longest accepted host.
  const std::string too_long = std::string(250, 'a') + ".te";  // 253 bytes
  const std::string hosts[] = {"", "   ", "-x", ".test", "a b", "under_score", "caf\u00e9.test",
                               "a;b", "$(x)", too_long + "x"};
  for (const auto& h : hosts) {
    EXPECT_EQ(ping_host(h, options_), (PingResult{h, false, std::nullopt})) << h;
  }
  // An empty log directory shows that no rejected host started ping.
  EXPECT_TRUE(std::filesystem::is_empty(log_));
  ping_host(too_long, options_);  // 253 bytes is still a host
  EXPECT_TRUE(pinged(too_long));
  ping_host("fe80::1", options_);
  EXPECT_TRUE(pinged("fe80::1"));
}

TEST_F(StandInPing, AHangingPingIsTerminatedAtTheLimit) {
  // The script sleeps 60 s, far past this 300 ms limit.
  options_.limit = 300ms;
  PingResult r = ping_host("hang.test", options_);
  EXPECT_EQ(r, (PingResult{"hang.test", false, std::nullopt}));
  // When the stand-in got as far as its sleep, that sleep is gone and reaped (no zombie).
  const std::string pid_text(trim(read_file(log_ / "hang.pid")));
  if (!pid_text.empty()) {
    const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
    errno = 0;
    // Signal 0 only probes; ESRCH means the process is gone, whereas an unreaped zombie would
    // still be found.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
  }
}

// Twenty hosts with a limit of 16: only the first 16 run, answers come back in input order, the
// same host twice gives two entries, and the rejected "-x" gives a not-answered entry.
TEST_F(StandInPing, PingsTheFirstHostsInParallelAndAnswersInOrder) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 20; ++i) hosts.push_back("h" + std::to_string(i) + ".test");
  hosts[1] = "reply.test";
  hosts[3] = " reply.test ";  // the same host twice: two entries
  hosts[5] = "-x";
  std::vector<PingResult> results = collect_pings(start_pings(hosts, 16, options_));
  ASSERT_EQ(results.size(), 16u);
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].host, hosts[i]);
    EXPECT_EQ(results[i].ok, i == 1 || i == 3) << i;
  }
  for (int i = 16; i < 20; ++i) EXPECT_FALSE(pinged(hosts[i])) << i;
  EXPECT_TRUE(pinged("h15.test"));
  EXPECT_TRUE(collect_pings(start_pings({}, 16, options_)).empty());
}

TEST(CollectPings, AFailedPingGivesNoEntry) {
  std::vector<RunningPing> pings;
  // Deferred futures run inside collect_pings; the one that throws is dropped and the others keep
  // their order.
  pings.push_back(std::async(std::launch::deferred, [] { return PingResult{"a", false, std::nullopt}; }));
  pings.push_back(std::async(std::launch::deferred, []() -> PingResult { throw std::runtime_error("x"); }));
  pings.push_back(std::async(std::launch::deferred, [] { return PingResult{"c", true, 1.5}; }));
  std::vector<PingResult> results = collect_pings(std::move(pings));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].host, "a");
  EXPECT_EQ(results[1].host, "c");
}

TEST(PingResultJson, NullTimeExactlyWhenNotAnswered) {
  // The time is written with a decimal, as 12.0, null when not answered, and the host exactly as
  // given.
  EXPECT_EQ(ping_results_json({PingResult{"a", true, 12.0}, PingResult{" b", false, std::nullopt},
                               PingResult{"c", true, 0.5}}),
            R"([{"host":"a","ok":true,"ms":12.0},{"host":" b","ok":false,"ms":null},{"host":"c","ok":true,"ms":0.5}])");
  EXPECT_EQ(ping_results_json({}), "[]");
}

}  // namespace
}  // namespace harnwick
