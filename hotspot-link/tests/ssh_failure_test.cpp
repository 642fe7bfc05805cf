#include "hotspot-link/ssh_failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harnwick {
namespace {

constexpr std::string_view kAuth = "The Pi did not accept this PC's SSH key. Use the key setup help to install it.";
constexpr std::string_view kChanged =
    "The Pi's SSH identity changed (re-flashed card?). Remove its line from your known_hosts file, then retry.";
constexpr std::string_view kHostKey = "Host key check failed. Remove the Pi's line from your known_hosts file, then retry.";
constexpr std::string_view kNotFound = "Host name not found. Check the address.";
constexpr std::string_view kTimedOut = "No answer from the Pi (timed out). Is it powered on and on the network?";
constexpr std::string_view kNoRoute = "No route to the Pi. Check the network.";
constexpr std::string_view kRefused = "The Pi refused the connection. Is SSH enabled on it?";
constexpr std::string_view kDropped = "Connection to the Pi dropped.";

struct Case {
  std::string name;
  std::string error_text;
  bool any_line;
  std::optional<std::int32_t> exit_code;
  std::string_view message;
  FailureKind kind;
};

// The block OpenSSH 9.2 prints when a known host shows a different key (LogLevel=ERROR), as
// captured from the client against a server with another host key.
const std::string kChangedBlock =
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "IT IS POSSIBLE THAT SOMEONE IS DOING SOMETHING NASTY!\n"
    "Someone could be eavesdropping on you right now (man-in-the-middle attack)!\n"
    "It is also possible that a host key has just been changed.\n"
    "The fingerprint for the ED25519 key sent by the remote host is\n"
    "SHA256:n4Yk7ZbN3bOCtr9Xl5G1jJr0k0Nq2Hk9ZzL1wV5E3xY.\n"
    "Please contact your system administrator.\n"
    "Add correct host key in /root/.ssh/known_hosts to get rid of this message.\n"
    "Offending ED25519 key in /root/.ssh/known_hosts:3\n"
    "  remove with:\n"
    "  ssh-keygen -f \"/root/.ssh/known_hosts\" -R \"192.168.1.50\"\n"
    "Host key for 192.168.1.50 has changed and you have requested strict checking.\n"
    "Host key verification failed.";

TEST(ExplainSshFailure, EveryRowAndItsOrder) {
  const std::vector<Case> cases = {
      // Real OpenSSH 9.2 messages.
      {"refused", "ssh: connect to host 127.0.0.1 port 22: Connection refused", false, 255, kRefused,
       FailureKind::network},
      {"banner time-out", "Connection timed out during banner exchange", false, 255, kTimedOut, FailureKind::network},
      {"connect time-out", "ssh: connect to host 192.168.1.50 port 22: Connection timed out", false, 255, kTimedOut,
       FailureKind::network},
      {"permission denied", "pi-star@192.168.1.50: Permission denied (publickey,password,keyboard-interactive).", false, 255, kAuth,
       FailureKind::auth},
      {"changed host key block", kChangedBlock, false, 255, kChanged, FailureKind::host_key},
      {"name look-up", "ssh: Could not resolve hostname pi-star.local: Temporary failure in name resolution", false,
       255, kNotFound, FailureKind::network},
      {"unknown host key", "Host key verification failed.", false, 255, kHostKey, FailureKind::host_key},
      {"no route", "ssh: connect to host 10.0.0.9 port 22: No route to host", false, 255, kNoRoute,
       FailureKind::network},
      {"unreachable", "ssh: connect to host 10.0.0.9 port 22: Network is unreachable", false, 255, kNoRoute,
       FailureKind::network},
      {"too many", "Received disconnect from 10.0.0.9 port 22:2: Too many authentication failures", false, 255, kAuth,
       FailureKind::auth},
      {"operation timed out", "ssh: connect to host x port 22: Operation timed out", false, 255, kTimedOut,
       FailureKind::network},
      {"server alive", "Timeout, server 192.168.1.50 not responding.", true, 255, kDropped, FailureKind::dropped},
      {"server alive without lines", "Timeout, server 192.168.1.50 not responding.", false, 255, kDropped,
       FailureKind::dropped},
      {"reset", "Connection reset by 192.168.1.50 port 22", false, 255, kDropped, FailureKind::dropped},
      {"closed", "Connection closed by 192.168.1.50 port 22", false, 255, kDropped, FailureKind::dropped},
      {"broken pipe", "client_loop: send disconnect: Broken pipe", false, 255, kDropped, FailureKind::dropped},
      // Case does not matter.
      {"capitals", "PERMISSION DENIED", false, std::nullopt, kAuth, FailureKind::auth},
      // Ordering.
      {"row 2 before row 3", kChangedBlock, true, 255, kChanged, FailureKind::host_key},
      {"timed out before lines", "Connection timed out", true, 255, kTimedOut, FailureKind::network},
      {"lines then refused", "x: Connection refused", true, 0, kRefused, FailureKind::network},
      {"lines then denied", "Permission denied", true, 0, kAuth, FailureKind::auth},
      {"phrase across a line end is still found", "first\nconnection refused\nlast words", false, 255, kRefused,
       FailureKind::network},
      // Lines arrived and nothing was said.
      {"lines and silence", "", true, 0, kDropped, FailureKind::dropped},
      {"lines and an unknown message", "something odd", true, 0, kDropped, FailureKind::dropped},
      // Fallbacks.
      {"unknown message", "ssh: Bad port 'x'", false, 255, "ssh said: ssh: Bad port 'x'", FailureKind::other},
      {"last non-blank line, trimmed, own case", "first line\n  Kein Zugriff möglich \r\n \n\t", false, 255,
       "ssh said: Kein Zugriff möglich", FailureKind::other},
      {"exit code", "", false, 255, "ssh ended (exit code 255).", FailureKind::other},
      {"blank lines only", " \n\r\n", false, 1, "ssh ended (exit code 1).", FailureKind::other},
      {"negative exit code", "", false, -1073741510, "ssh ended (exit code -1073741510).", FailureKind::other},
      {"nothing known", "", false, std::nullopt, "ssh ended.", FailureKind::other},
  };
  for (const auto& c : cases) {
    SourceError e = explain_ssh_failure(c.error_text, c.any_line, c.exit_code);
    EXPECT_EQ(e.message, c.message) << c.name;
    EXPECT_EQ(e.kind, c.kind) << c.name;
  }
}

}  // namespace
}  // namespace harnwick
