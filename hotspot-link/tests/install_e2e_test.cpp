// Key installation end to end: the real SSH client (through the fake Pi's wrapper), a real
// OpenSSH server acting as a Pi-Star Pi, and the password helper as its own executable.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "fake_pi.h"
#include "fake_pi_hotspot.h"
#include "hotspot-link/install.h"
#include "hotspot-link/ssh_key.h"
#include "platform/process.h"

#ifndef HARNWICK_ASKPASS_HELPER
#error "HARNWICK_ASKPASS_HELPER names the helper executable (see hotspot-link/CMakeLists.txt)"
#endif

namespace harnwick {
namespace {

const std::string kReadOnly =
    "The Pi's disk stayed read-only, so the key could not be saved. Use the manual steps (rpi-rw first).";
const std::string kRefused =
    "The Pi refused that password (or that user cannot log in). Check the user name and password.";
const std::string kWorks = "Key installed and the key login works.";
const std::string kLoginFails =
    "The key was saved on the Pi, but a key login from this PC still fails. Pi-Star's SSH may have key "
    "login switched off. Tell me what this command prints in a terminal: ssh -v -i your-key pi-star@address";

int count_lines_equal(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  int n = 0;
  for (std::string l; std::getline(in, l);) n += l == line ? 1 : 0;
  return n;
}

// One fake Pi and the PC's key pair, made the way the program makes it.
struct Installation {
  explicit Installation(FakePiOptions options = {}) : pi(std::move(options)) {}

  // Ends with the key pair made (ensure_key_pair with the real generator) when the Pi is ready.
  bool prepare() {
    ignore_sigpipe();
    if (pi.status() != FakePi::Status::ready) return false;
    key_path = pi.dir() / "pc" / ".ssh" / "zav_harnwick";
    auto made = ensure_key_pair(key_path, "ssh-keygen");
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
    if (!made.ok()) return false;
    key = made.value();
    hotspot = fake_pi_hotspot(pi, "fake", "Fake Pi");
    return true;
  }

  InstallResult install(const std::string& password) {
    return install_key_over_ssh(hotspot, key_path, key.public_key, password, "ssh", HARNWICK_ASKPASS_HELPER, {},
                                {"PATH=" + pi.client_path()});
  }

  FakePi pi;
  std::filesystem::path key_path;
  SshKeyInfo key;
  HotspotConfig hotspot;
};

TEST(InstallKeyE2E, WrongPasswordIsRefusedAndChangesNothing) {
  Installation inst;
  HARNWICK_REQUIRE_FAKE_PI(inst.pi);
  ASSERT_TRUE(inst.prepare());
  const std::string wrong = "Wr0ng-Pa55word";
  InstallResult r = inst.install(wrong);
  EXPECT_EQ(r, (InstallResult{false, false, kRefused})) << inst.pi.server_log();
  EXPECT_EQ(r.message.find(wrong), std::string::npos);
  EXPECT_EQ(inst.pi.authorized_keys(), "");
}

TEST(InstallKeyE2E, RightPasswordInstallsTheKeyOnceAndTheKeyLoginWorks) {
  Installation inst;
  HARNWICK_REQUIRE_FAKE_PI(inst.pi);
  ASSERT_TRUE(inst.prepare());
  inst.pi.install_public_key("ssh-ed25519 AAAAotherkey someone-else");
  InstallResult r = inst.install(inst.pi.password());
  ASSERT_EQ(r, (InstallResult{true, true, kWorks})) << inst.pi.server_log();
  const std::string keys = inst.pi.authorized_keys();
  EXPECT_EQ(keys, "ssh-ed25519 AAAAotherkey someone-else\n" + inst.key.public_key + "\n");

  // A second installation adds nothing.
  EXPECT_EQ(inst.install(inst.pi.password()), (InstallResult{true, true, kWorks}));
  EXPECT_EQ(inst.pi.authorized_keys(), keys);
  EXPECT_EQ(count_lines_equal(inst.pi.authorized_keys(), inst.key.public_key), 1);
  // The root was never touched: the home was writable.
  EXPECT_TRUE(inst.pi.mount_calls().empty());
  EXPECT_TRUE(inst.pi.root_read_only());
}

TEST(InstallKeyE2E, ReadOnlyHomeWithMountRefusedReportsReadOnlyAndLeavesTheRootAlone) {
  FakePiOptions options;
  options.read_only_home = true;
  options.remount = FakePiOptions::Remount::refused;
  options.sudo_allowed = false;
  Installation inst(options);
  HARNWICK_REQUIRE_FAKE_PI(inst.pi);
  ASSERT_TRUE(inst.prepare());
  EXPECT_EQ(inst.install(inst.pi.password()), (InstallResult{false, false, kReadOnly})) << inst.pi.server_log();
  EXPECT_TRUE(inst.pi.root_read_only());
  EXPECT_FALSE(inst.pi.home_writable());
  EXPECT_EQ(inst.pi.authorized_keys(), "");
  // Only the attempt to switch to read-write: nothing to switch back.
  EXPECT_EQ(inst.pi.mount_calls(), (std::vector<std::string>{"-o remount,rw /"}));
}

TEST(InstallKeyE2E, ReadOnlyRootIsSwitchedBackAfterTheInstallation) {
  FakePiOptions options;
  options.read_only_home = true;
  Installation inst(options);
  HARNWICK_REQUIRE_FAKE_PI(inst.pi);
  ASSERT_TRUE(inst.prepare());
  EXPECT_EQ(inst.install(inst.pi.password()), (InstallResult{true, true, kWorks})) << inst.pi.server_log();
  EXPECT_TRUE(inst.pi.root_read_only());
  EXPECT_FALSE(inst.pi.home_writable());
  EXPECT_EQ(inst.pi.mount_calls(), (std::vector<std::string>{"-o remount,rw /", "-o remount,ro /"}));
  EXPECT_EQ(count_lines_equal(inst.pi.authorized_keys(), inst.key.public_key), 1);
}

TEST(InstallKeyE2E, RemountThatDidNotHelpIsUndoneBeforeTheScriptGivesUp) {
  // The remount to read-write succeeds, yet the home stays unwritable: the script must not end
  // with the Pi's root left writable.
  FakePiOptions options;
  options.read_only_home = true;
  options.remount = FakePiOptions::Remount::no_effect;
  Installation inst(options);
  HARNWICK_REQUIRE_FAKE_PI(inst.pi);
  ASSERT_TRUE(inst.prepare());
  EXPECT_EQ(inst.install(inst.pi.password()), (InstallResult{false, false, kReadOnly})) << inst.pi.server_log();
  EXPECT_TRUE(inst.pi.root_read_only());
  EXPECT_EQ(inst.pi.mount_calls(), (std::vector<std::string>{"-o remount,rw /", "-o remount,ro /"}));
}

TEST(InstallKeyE2E, KeyLoginSwitchedOffOnThePi) {
  FakePiOptions options;
  options.pubkey_authentication = false;
  Installation inst(options);
  HARNWICK_REQUIRE_FAKE_PI(inst.pi);
  ASSERT_TRUE(inst.prepare());
  EXPECT_EQ(inst.install(inst.pi.password()), (InstallResult{true, false, kLoginFails})) << inst.pi.server_log();
  EXPECT_EQ(count_lines_equal(inst.pi.authorized_keys(), inst.key.public_key), 1);
}

TEST(InstallKeyE2E, PiWithoutSshServer) {
  Installation inst;
  HARNWICK_REQUIRE_FAKE_PI(inst.pi);
  ASSERT_TRUE(inst.prepare());
  inst.pi.stop_sshd();
  EXPECT_EQ(inst.install(inst.pi.password()),
            (InstallResult{false, false, "The Pi refused the connection. Is SSH enabled on it?"}));
}

TEST(InstallKeyE2E, NothingOfTheInstallationKeepsRunning) {
  Installation inst;
  HARNWICK_REQUIRE_FAKE_PI(inst.pi);
  ASSERT_TRUE(inst.prepare());
  ASSERT_EQ(inst.install(inst.pi.password()).ok, true);
  // Every process of the Pi user belongs to a session that is ending; none runs the script's
  // commands or a shell any more.
  for (pid_t pid : inst.pi.user_processes()) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string comm;
    std::getline(in, comm);
    EXPECT_EQ(comm, "sshd") << pid;
  }
}

}  // namespace
}  // namespace harnwick
