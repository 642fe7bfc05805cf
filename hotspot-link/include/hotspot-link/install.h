// Installing the PC's public key on a Pi over SSH: a password login (with the program itself as
// the SSH client's password helper) that runs a small script, then a key-login check.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "settings/records.h"

namespace harnwick {

// The `install_key` result.
struct InstallResult {
  bool ok = false;               // the key is on the Pi (the script reported success)
  bool key_login_works = false;  // the key-login check passed; false whenever ok is false
  std::string message;           // one sentence for the operator

  bool operator==(const InstallResult&) const = default;
};

// A prepared SSH command: the program (a bare name looked up on the child's PATH, or a path),
// its arguments, and "NAME=value" entries added to the child's environment only (our own
// environment is never changed).
struct SshCommand {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> extra_env;
};

// What one SSH run left behind.
struct SshRunOutput {
  std::string stdout_text;  // the whole standard output; empty when it was not valid UTF-8
  std::string stderr_text;  // the whole error output; empty when it was not valid UTF-8
  bool success = false;     // the client ended with exit code 0
  bool timed_out = false;   // the deadline passed and the client was terminated
};

// The deadlines of the two runs and the polling step (tests inject short ones).
struct InstallTiming {
  std::chrono::milliseconds install_deadline{std::chrono::seconds(45)};
  std::chrono::milliseconds check_deadline{std::chrono::seconds(20)};
  std::chrono::milliseconds poll_interval{50};
};

// The installation script with the trimmed key in place of "__KEY__", or none when the key
// breaks the key-character rule (an empty key included).
std::optional<std::string> pi_install_script(std::string_view public_key);

// "-T", "-o", "StrictHostKeyChecking=accept-new", "-o", "ConnectTimeout=10", "-o",
// "LogLevel=ERROR" and, with a port, "-p" and the port.
std::vector<std::string> install_ssh_args(std::optional<std::uint16_t> port);

// Runs the command with all three streams piped: writes `input` and closes the client's input,
// reads its output and error output on two threads, and polls every `poll_interval` whether it
// has ended. At the deadline the client's whole process group is terminated. Error:
// "Could not start ssh ({error}). {kSshClientSetupHint}"
// The process must ignore SIGPIPE (main does so at start).
Result<SshRunOutput> run_ssh_with_deadline(const SshCommand& command, std::string_view input,
                                           std::chrono::milliseconds deadline,
                                           std::chrono::milliseconds poll_interval = std::chrono::milliseconds(50));

// True when the run succeeded and its standard output holds "ZAV_KEY_OK" anywhere.
bool has_key_ok_line(const SshRunOutput& run);

// The whole installation. The password is passed only into the installation run's own
// environment; it never appears in a result. `extra_env` is added to the environment of both
// runs (tests give a PATH there); the program passes none.
InstallResult install_key_over_ssh(const HotspotConfig& hotspot, const std::filesystem::path& key_path,
                                   std::string_view public_key, std::string_view password,
                                   std::string_view ssh_program,
                                   const std::filesystem::path& helper_executable,
                                   const InstallTiming& timing = {},
                                   const std::vector<std::string>& extra_env = {});

}  // namespace harnwick
