// A fake Pi-Star Pi for end-to-end tests: a real OpenSSH server on 127.0.0.1 (a free port) with
// a non-root user "pi-star" that exists only inside the server's private mount namespace.
//
// Nothing of the machine changes: the server sees copies of /etc/passwd, /etc/group and
// /etc/shadow with the extra users, its own host key, a tmpfs on /run and /var/log, and a PATH
// whose first folder holds stub `mount` and `sudo` commands that imitate Pi-Star's read-only root
// file system. The Pi-side script's folders (ZAV_LOG_DIR, ZAV_ETC, ZAV_CFG) point into the
// fixture's temporary folder.
//
// The client side never touches the real ~/.ssh: give the child a PATH that starts with
// client_bin_dir() (see client_path()); the `ssh` there runs /usr/bin/ssh with its own
// configuration (known-hosts files /dev/null, no user or system configuration), so the host-key
// checking the program asks for on its command line still applies.
//
// Usage:
//   FakePi pi;                  // starts the server
//   HARNWICK_REQUIRE_FAKE_PI(pi);  // skips when it cannot be made here, fails when it broke
//   ... run the program's ssh with {"PATH=" + pi.client_path()} added to the child's environment
//
// Everything the fixture started (the server, every session and every process of the fake user)
// is ended by PID in the destructor, and the temporary folder is removed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "missing_tool.h"

namespace harnwick {

struct FakePiOptions {
  // "PubkeyAuthentication" of the server.
  bool pubkey_authentication = true;

  // The Pi user's home starts unwritable, as on Pi-Star with its read-only root file system;
  // a successful `mount -o remount,rw /` makes it writable, `mount -o remount,ro /` unwritable.
  bool read_only_home = false;

  // What the stub `mount -o remount,rw|ro /` does. The stub without arguments lists the root
  // file system as read-only or read-write, as the imitated root stands.
  enum class Remount {
    works,       // succeeds and switches the home as described above
    refused,     // fails with an error, changes nothing
    no_effect,   // claims success (exit 0, root marked read-write) but the home stays unwritable
  };
  Remount remount = Remount::works;

  // `sudo -n CMD...` runs CMD when true; otherwise it fails with "a password is required".
  bool sudo_allowed = true;

  // The Pi user's password (the server accepts it; anything else is refused).
  std::string password = "raspberry";
};

class FakePi {
 public:
  enum class Status {
    ready,        // the server runs and accepts connections on port()
    missing_tool,  // sshd, ssh, unshare, ssh-keygen or openssl is missing (problem() names
                   // them): see HARNWICK_SKIP_FOR_MISSING_TOOL
    unavailable,  // no mount namespace may be made here (not root, unshare refused): skip the test
    failed,       // they are installed but the server could not be started: a test failure
  };

  explicit FakePi(FakePiOptions options = {});
  ~FakePi();
  FakePi(const FakePi&) = delete;
  FakePi& operator=(const FakePi&) = delete;

  Status status() const { return status_; }
  // Why the status is not ready (with the server's own output when it failed); for missing_tool,
  // the missing programs, separated by ", ".
  const std::string& problem() const { return problem_; }

  // Login data.
  std::string host() const { return "127.0.0.1"; }
  std::uint16_t port() const { return port_; }
  std::string user() const { return "pi-star"; }
  const std::string& password() const { return options_.password; }
  uid_t uid() const { return uid_; }

  // Folders (all inside the temporary folder).
  const std::filesystem::path& dir() const { return dir_; }        // the temporary folder
  std::filesystem::path home() const;                              // the Pi user's home
  std::filesystem::path log_dir() const;                           // ZAV_LOG_DIR
  std::filesystem::path etc_dir() const;                           // ZAV_ETC (host and TG lists)
  std::filesystem::path cfg_dir() const;                           // ZAV_CFG (mmdvmhost, ysfgateway)
  std::filesystem::path client_bin_dir() const;                    // holds the wrapper `ssh`

  // PATH for a client child: client_bin_dir() first, then our own PATH (or "/usr/bin:/bin").
  std::string client_path() const;

  // Files the Pi-side script reads. `name` is a file name inside the folder. Files are readable
  // by the Pi user. Appending to a log imitates MMDVMHost writing lines while a follower runs.
  void write_log(std::string_view name, std::string_view text) const;
  void append_log(std::string_view name, std::string_view text) const;
  void remove_log(std::string_view name) const;
  // Sets a log file's modification time (seconds since the Unix epoch), to order logs.
  void set_log_mtime(std::string_view name, std::int64_t unix_seconds) const;
  void write_cfg(std::string_view name, std::string_view text) const;  // in cfg_dir()
  void write_etc(std::string_view name, std::string_view text) const;  // in etc_dir()

  // authorized_keys of the Pi user (~/.ssh with mode 700, the file 600, owned by the user).
  // install_public_key appends the trimmed key and a line feed.
  void install_public_key(std::string_view public_key) const;
  void write_authorized_keys(std::string_view text) const;   // replaces the whole file
  std::string authorized_keys() const;                       // empty when there is none
  std::filesystem::path authorized_keys_path() const;

  // A client key pair made for the test (ed25519, no passphrase) in the temporary folder,
  // created on first use; authorize_client_key() installs its public key on the Pi.
  std::filesystem::path client_key() const;
  std::string client_public_key() const;
  void authorize_client_key() const;

  // The imitated root file system: true while the stub mount has it read-only (it starts so).
  bool root_read_only() const;
  // Each call of the stub mount, one line each: its arguments joined by blanks.
  std::vector<std::string> mount_calls() const;
  // Whether the Pi user could create a file in its home right now.
  bool home_writable() const;

  // The server's own messages (sshd -e), for diagnostics.
  std::string server_log() const;

  // Stops the listening server (sessions already open keep running) and starts it again on the
  // same port. start_sshd() returns false (and sets problem()) when it did not come up.
  void stop_sshd();
  bool start_sshd();
  bool sshd_running() const { return sshd_pid_ > 0; }

  // Processes of the fake Pi: every process owned by the Pi user, and every process below the
  // server (its per-connection processes). Ends them all by PID (SIGKILL) and reaps our own.
  std::vector<pid_t> leftover_processes() const;
  std::vector<pid_t> user_processes() const;  // only those owned by the Pi user
  void kill_leftover_processes();

 private:
  bool prepare();
  bool launch_sshd();

  FakePiOptions options_;
  Status status_ = Status::failed;
  std::string problem_;
  std::filesystem::path dir_;
  std::uint16_t port_ = 0;
  uid_t uid_ = 0;
  pid_t sshd_pid_ = -1;
  // Open handles on the server's mount namespaces. Leftovers are recognised by namespace, and a
  // namespace's number can be handed out again once it is gone; holding it open keeps the number
  // ours until the clean-up is over, so we never take another test's processes for our own.
  std::vector<int> namespace_fds_;
};

// Skips the test where the fake Pi cannot be made, or its programs are missing (a failure instead
// when tools are required); fails it when the fake Pi could not start.
#define HARNWICK_REQUIRE_FAKE_PI(pi)                                                \
  do {                                                                              \
    if ((pi).status() == ::harnwick::FakePi::Status::missing_tool)                  \
      HARNWICK_SKIP_FOR_MISSING_TOOL((pi).problem(), "the fake Pi needs it");       \
    if ((pi).status() == ::harnwick::FakePi::Status::unavailable)                   \
      GTEST_SKIP() << (pi).problem();                                               \
    ASSERT_EQ((pi).status(), ::harnwick::FakePi::Status::ready)                     \
        << (pi).problem();                                                          \
  } while (0)

}  // namespace harnwick
