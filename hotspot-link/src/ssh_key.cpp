/*
 * Makes and checks the SSH key pair and builds command text for the user. ensure_key_pair creates
 * the key folder, runs the keygen program to make a missing private key or to derive a missing
 * public key, then reads back the first line of the .pub file. pi_key_commands puts a key inside a
 * single-quoted echo only after is_acceptable_public_key has limited its characters.
 */
#include "hotspot-link/ssh_key.h"

#include <cerrno>
#include <cstdint>

#include "common/text.h"
#include "common/utf8.h"
#include "platform/process.h"
#include "platform/small_files.h"
#include "platform/wording.h"
#include "settings/settings_file.h"

namespace harnwick {
namespace {

namespace fs = std::filesystem;

std::string path_text(const fs::path& p) { return utf8_lossy(p.native()); }

// A public-key file is a line or two; a file far larger is not one.
constexpr std::uint64_t kMaxKeyFile = 1024 * 1024;

// Reads at most kMaxKeyFile bytes. A file that is not regular, is over the limit, or is not UTF-8
// becomes an Error instead of text.
Result<std::string> read_text_file(const fs::path& p) {
  SmallFileRead r = read_small_file(p, kMaxKeyFile);
  if (r.error != 0) return Error{os_error_text(r.error)};
  if (r.kind != FileKind::regular) return Error{not_a_file_text(r.kind)};
  if (r.size > kMaxKeyFile) return Error{os_error_text(EFBIG)};
  if (!is_valid_utf8(r.bytes)) return Error{"stream did not contain valid UTF-8"};
  return std::move(r.bytes);
}

}  // namespace

bool is_acceptable_public_key(std::string_view public_key) {
  std::string_view key = trim(public_key);
  if (key.empty()) return false;
  for (char c : key) {
    if (is_ascii_alnum(c)) continue;
    // The allowed set has no single quote, so an accepted key cannot close the quoted echo in
    // pi_key_commands early.
    if (std::string_view(" +/=@._-:").find(c) != std::string_view::npos) continue;
    return false;
  }
  return true;
}

Result<std::string> run_keygen(std::string_view program, const std::vector<std::string>& args,
                               const std::vector<std::string>& extra_env) {
  SpawnOptions options;
  options.program = std::string(program);
  options.args = args;
  options.extra_env = extra_env;
  options.std_in = StdStream::null;
  options.std_out = StdStream::pipe;
  options.std_err = StdStream::pipe;
  auto spawned = Process::spawn(options);
  if (!spawned.ok()) {
    return Error{"Could not run " + options.program + " (" + spawn_error_reason(options.program, spawned.error()) +
                 "). " + std::string(kSshClientSetupHint)};
  }
  std::unique_ptr<Process> process = std::move(spawned).value();
  std::string out;
  std::string err;
  // Both pipes are drained before wait, so the child cannot stall on a full pipe while it is being
  // waited for.
  read_outputs_to_end(*process, out, err);
  const int code = process->wait();
  // A nonzero exit becomes an Error carrying the trimmed error output; standard output is used
  // only on success.
  if (code != 0) {
    return Error{options.program + " failed: " + std::string(trim(utf8_lossy(err)))};
  }
  return utf8_lossy(out);
}

Result<SshKeyInfo> ensure_key_pair(const fs::path& private_key, std::string_view keygen_program,
                                   const std::vector<std::string>& extra_env) {
  const fs::path parent = private_key.parent_path();
  if (!parent.empty()) {
    // With the permissions the user's file mask leaves (as a shell's mkdir -p makes them).
    int made = make_folders(parent, 0777);
    if (made == EEXIST) made = ENOTDIR;  // something that is not a folder is in the way
    if (made != 0) return Error{"Could not create " + path_text(parent) + ": " + os_error_text(made)};
  }

  fs::path public_key = private_key;
  public_key += ".pub";
  const std::string private_text = path_text(private_key);
  const std::string public_text = path_text(public_key);

  SshKeyInfo info;
  info.private_path = private_text;
  info.public_path = public_text;

  // Generation runs only when nothing exists at the private path, so an existing key is kept as it
  // is.
  if (file_kind(private_key) == FileKind::missing) {
    // An empty -N means no passphrase, which ssh in BatchMode needs because it cannot prompt for
    // one.
    auto made = run_keygen(keygen_program,
                           {"-q", "-t", "ed25519", "-N", "", "-C", "harnwick", "-f", private_text},
                           extra_env);
    if (!made.ok()) return Error{made.error()};
    info.created = true;
  }

  if (file_kind(public_key) == FileKind::missing) {
    // With -y, keygen prints the public key derived from the private key; it is then written with
    // mode 0644 through replace_file.
    auto derived = run_keygen(keygen_program, {"-y", "-f", private_text}, extra_env);
    if (!derived.ok()) return Error{derived.error()};
    if (int e = replace_file(public_key, derived.value(), 0644); e != 0) {
      return Error{"Could not write " + public_text + ": " + os_error_text(e)};
    }
  }

  auto text = read_text_file(public_key);
  if (!text.ok()) return Error{"Could not read " + public_text + ": " + text.error()};
  std::string_view first = text.value();
  // Only the first line counts: "ssh-ed25519 AAAA harnwick\r\nmore" gives "ssh-ed25519 AAAA
  // harnwick".
  const std::size_t nl = first.find('\n');
  if (nl != std::string_view::npos) {
    first = first.substr(0, nl);
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  }
  first = trim(first);
  // Only ssh-* and ecdsa-* key types pass; anything else is refused with the file's path in the
  // message.
  if (!(first.starts_with("ssh-") || first.starts_with("ecdsa-"))) {
    return Error{public_text + " does not look like a public key."};
  }
  info.public_key = std::string(first);
  return info;
}

std::optional<std::string> pi_key_commands(std::string_view public_key) {
  if (!is_acceptable_public_key(public_key)) return std::nullopt;
  const std::string_view key = trim(public_key);
  std::string out;
  // The lines are joined by newlines, with none after the last, so they can be pasted as one
  // block.
  out += "rpi-rw\n";
  out += "mkdir -p ~/.ssh && chmod 700 ~/.ssh\n";
  out += "echo '";
  out += key;
  out += "' >> ~/.ssh/authorized_keys\n";
  out += "chmod 600 ~/.ssh/authorized_keys\n";
  out += "rpi-ro";
  return out;
}

std::vector<std::string> key_test_commands(const std::vector<HotspotConfig>& hotspots,
                                           std::string_view key_path) {
  std::vector<std::string> out;
  out.reserve(hotspots.size());
  for (const auto& h : hotspots) {
    // The key path is double-quoted so that a path with spaces stays one argument; -p is added
    // only when a port is set.
    std::string line = "ssh -i \"";
    line += key_path;
    line += '"';
    if (h.port) {
      line += " -p ";
      line += std::to_string(*h.port);
    }
    line += ' ';
    line += h.user;
    line += '@';
    line += h.host;
    line += " echo connected";
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace harnwick
