// The program's own SSH key pair on this PC, and the texts of the key set-up screen.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "settings/records.h"

namespace harnwick {

// The PC's key as the set-up screen shows it.
struct SshKeyInfo {
  std::string private_path;  // the private-key path as given, as text (lossy UTF-8)
  std::string public_path;   // the private-key path with ".pub" appended
  std::string public_key;    // the first line of the public-key file, trimmed
  bool created = false;      // this very call generated the private key

  bool operator==(const SshKeyInfo&) const = default;
};

// The `setup_key` result.
struct KeySetupInfo {
  SshKeyInfo key;
  std::string pi_commands;
  std::vector<std::string> test_commands;

  bool operator==(const KeySetupInfo&) const = default;
};

// The key-character rule: the key, trimmed, is not empty and holds only ASCII letters, ASCII
// digits and the characters " +/=@._-:". Only such a key is ever put into a text meant for the
// Pi's shell.
bool is_acceptable_public_key(std::string_view public_key);

// Runs the key generator with standard input from the null device and waits for it (no time
// limit). Gives its standard output (lossy UTF-8, unchanged), or:
//   "Could not run {program} ({error}). {kSshClientSetupHint}"
//   "{program} failed: {stderr trimmed}"
// `extra_env` ("NAME=value") is added to the child's environment only (a PATH for tests).
Result<std::string> run_keygen(std::string_view program, const std::vector<std::string>& args,
                               const std::vector<std::string>& extra_env = {});

// Makes sure the key pair exists (creating the parent folders, the pair with
// `ssh-keygen -q -t ed25519 -N "" -C harnwick -f PATH`, or a missing public key from
// `ssh-keygen -y -f PATH`), then reads and checks the public key.
Result<SshKeyInfo> ensure_key_pair(const std::filesystem::path& private_key,
                                   std::string_view keygen_program,
                                   const std::vector<std::string>& extra_env = {});

// The commands an operator can type on the Pi to install the key by hand (five lines joined by
// "\n"), or none when the key breaks the key-character rule.
std::optional<std::string> pi_key_commands(std::string_view public_key);

// One ready-made key-login test command per hotspot, in list order:
//   ssh -i "{key path}"[ -p {port}] {user}@{host} echo connected
std::vector<std::string> key_test_commands(const std::vector<HotspotConfig>& hotspots,
                                           std::string_view key_path);

}  // namespace harnwick
