/*
 * Builds a throwaway SSH server for tests, as root: a temporary folder, a user with a random
 * unused uid, account files, a host key, stub `mount` and `sudo` scripts and an sshd
 * configuration, then sshd run by unshare in a mount namespace of its own where those account
 * files are bind-mounted over /etc. The constructor calls prepare then launch_sshd and records a
 * Status and a problem text; the destructor stops sshd, kills whatever is left in the server's
 * namespaces or under its uid, and removes the folder. In between, tests write logs, config files
 * and authorized keys into the folder and read back the state the stubs keep. Clients reach the
 * server through a wrapper `ssh` that reads a private client configuration.
 */
#include "fake_pi.h"

#include "test_files.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

// posix_spawn children get this process's environment through environ.
extern char** environ;

namespace harnwick {
namespace {

namespace fs = std::filesystem;

// Fixed paths, not looked up on PATH; prepare checks that both are executable.
constexpr const char* kSshd = "/usr/sbin/sshd";
constexpr const char* kSsh = "/usr/bin/ssh";

// Checks execute permission for the real user; the file need not be a regular program to pass.
bool executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// Finds a program on our PATH (or the usual folders); empty when it is nowhere.
std::string find_on_path(const std::string& name) {
  const char* env = std::getenv("PATH");
  std::string path = env != nullptr && *env != '\0' ? env : "/usr/sbin:/usr/bin:/sbin:/bin";
  // The standard folders are searched after PATH every time, so sbin tools are found even when
  // PATH leaves them out.
  path += ":/usr/sbin:/usr/bin:/sbin:/bin";
  std::size_t start = 0;
  // `<=` lets the last entry be handled; after it, start becomes size + 1 and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    // An empty entry, as in "a::b", is skipped rather than standing for the current folder.
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      if (executable(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

std::string shell_quote(std::string_view s) {
  // Wraps the text in single quotes and turns each ' into '\'' (close, escaped quote, reopen):
  // it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

// Runs a program to its end with `input` on its standard input; standard output and error
// together go to `output`. Returns the exit code, or -1 when it could not run.
int run_program(const std::vector<std::string>& argv, std::string_view input, std::string& output) {
  int in_pipe[2];
  int out_pipe[2];
  // O_CLOEXEC keeps these pipes out of the child except as the dup2 copies on 0, 1 and 2, which
  // dup2 leaves open across exec.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) return -1;
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  // Output and error share one pipe, so error text lands in `output` and reaches the problem
  // messages.
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child runs in a session of its own, apart from any controlling terminal the tests have.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] must be a full path; an empty one from
  // find_on_path fails here and yields -1.
  int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  // The child's ends are already closed in the parent; were the write end still open here, the
  // read loop below would never see end of file.
  if (rc != 0) {
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    return -1;
  }
  // Inputs are small (a password): they fit the pipe's buffer.
  if (!input.empty()) {
    // A single write, its result ignored; closing the write end afterwards gives the child end of
    // file on its input.
    ssize_t ignored = ::write(in_pipe[1], input.data(), input.size());
    (void)ignored;
  }
  ::close(in_pipe[1]);
  char buf[4096];
  // Reads until every holder of the write end has closed it, retrying reads cut short by a signal.
  for (;;) {
    ssize_t n = ::read(out_pipe[0], buf, sizeof buf);
    if (n > 0) {
      output.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(out_pipe[0]);
  int status = 0;
  // Retried when interrupted; a child ended by a signal yields -1, like one that could not run.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A port on 127.0.0.1 that was free a moment ago.
std::uint16_t pick_free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // 0 means no port; launch_sshd treats it as failure.
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the kernel for any free port, read back with getsockname; the socket is closed on
  // return, and launch_sshd tries again when sshd reports the port taken.
  addr.sin_port = 0;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

// One /proc entry; mnt_ns is the text of its ns/mnt link, empty when it could not be read.
struct ProcInfo {
  pid_t pid;
  uid_t uid;
  std::string mnt_ns;
};

std::vector<ProcInfo> list_processes() {
  std::vector<ProcInfo> out;
  DIR* d = ::opendir("/proc");
  if (d == nullptr) return out;
  while (dirent* e = ::readdir(d)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    // Only names made entirely of digits are processes.
    if (end == e->d_name || *end != '\0' || pid <= 0) continue;
    fs::path base = fs::path("/proc") / e->d_name;
    struct stat st {};
    // The owner of /proc/<pid> is taken as the process's uid.
    if (::stat(base.c_str(), &st) != 0) continue;
    // A zombie holds nothing; whoever adopted it reaps it.
    std::string stat_text = read_file(base / "stat");
    // The command name in parentheses may contain spaces or ')', so the state letter is found two
    // characters past the last ')'; for "7 (a) b) S 1" that is 'S'.
    std::size_t paren = stat_text.rfind(')');
    if (paren != std::string::npos && paren + 2 < stat_text.size()) {
      char state = stat_text[paren + 2];
      if (state == 'Z' || state == 'X') continue;
    }
    char link[256];
    ssize_t n = ::readlink((base / "ns" / "mnt").c_str(), link, sizeof link - 1);
    std::string ns = n > 0 ? std::string(link, static_cast<std::size_t>(n)) : std::string();
    out.push_back({static_cast<pid_t>(pid), st.st_uid, ns});
  }
  ::closedir(d);
  return out;
}

std::string mount_namespace_of(pid_t pid) {
  char link[256];
  std::string path = "/proc/" + std::to_string(pid) + "/ns/mnt";
  ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
  return n > 0 ? std::string(link, static_cast<std::size_t>(n)) : std::string();
}

// Draws from 200000–899999 and rejects a uid that appears as ":uid:" anywhere in /etc/passwd (uid
// or gid field) or that owns a running process; after 100 rejections it returns a further draw
// without checks.
uid_t pick_uid() {
  std::random_device rd;
  std::mt19937 gen(rd());
  std::uniform_int_distribution<uid_t> dist(200000, 899999);
  std::string passwd = read_file("/etc/passwd");
  for (int attempt = 0; attempt < 100; ++attempt) {
    uid_t uid = dist(gen);
    if (passwd.find(":" + std::to_string(uid) + ":") != std::string::npos) continue;
    bool used = false;
    for (const auto& p : list_processes()) used = used || p.uid == uid;
    if (!used) return uid;
  }
  return dist(gen);
}

// These texts are the MODE values the mount stub compares against.
const char* remount_text(FakePiOptions::Remount r) {
  switch (r) {
    case FakePiOptions::Remount::works: return "works";
    case FakePiOptions::Remount::refused: return "refused";
    case FakePiOptions::Remount::no_effect: return "no_effect";
  }
  return "works";
}

}  // namespace

FakePi::FakePi(FakePiOptions options) : options_(std::move(options)) {
  // A failed prepare leaves the status it set itself: missing_tool or unavailable, or the earlier
  // value with only problem_ filled.
  if (!prepare()) return;
  if (!launch_sshd()) {
    // A machine (or container) that forbids mount namespaces cannot host the fake Pi at all.
    if (problem_.find("unshare failed") != std::string::npos) status_ = Status::unavailable;
    return;
  }
  status_ = Status::ready;
}

FakePi::~FakePi() {
  // sshd is stopped first so no new sessions start; the namespace fds are closed only after the
  // leftovers are killed, keeping the recorded namespace ids valid for matching until then.
  stop_sshd();
  kill_leftover_processes();
  for (int fd : namespace_fds_) ::close(fd);
  namespace_fds_.clear();
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

fs::path FakePi::home() const { return dir_ / "home" / "pi-star"; }
fs::path FakePi::log_dir() const { return dir_ / "pi" / "log"; }
fs::path FakePi::etc_dir() const { return dir_ / "pi" / "etc"; }
fs::path FakePi::cfg_dir() const { return dir_ / "pi" / "cfg"; }
fs::path FakePi::client_bin_dir() const { return dir_ / "client-bin"; }
fs::path FakePi::authorized_keys_path() const { return home() / ".ssh" / "authorized_keys"; }

// client-bin comes first, so `ssh` resolves to the wrapper with its private configuration.
std::string FakePi::client_path() const {
  const char* env = std::getenv("PATH");
  std::string rest = env != nullptr && *env != '\0' ? env : "/usr/bin:/bin";
  return client_bin_dir().string() + ":" + rest;
}

bool FakePi::prepare() {
  problem_.clear();
  for (const char* path : {kSshd, kSsh}) {
    // Every missing tool is collected before giving up, as a comma list such as "/usr/sbin/sshd,
    // unshare".
    if (!executable(path)) problem_ += (problem_.empty() ? "" : ", ") + std::string(path);
  }
  for (const char* name : {"unshare", "ssh-keygen", "openssl"}) {
    if (find_on_path(name).empty()) problem_ += (problem_.empty() ? "" : ", ") + std::string(name);
  }
  if (!problem_.empty()) {
    status_ = Status::missing_tool;
    return false;
  }
  const std::string keygen = find_on_path("ssh-keygen");
  const std::string openssl = find_on_path("openssl");
  // Checked after the tools, so a missing tool is reported first even without root.
  if (::geteuid() != 0) {
    status_ = Status::unavailable;
    problem_ = "the fake Pi needs root (mount namespace, a user of its own)";
    return false;
  }

  char templ[] = "/tmp/harnwick-fakepi.XXXXXX";
  if (::mkdtemp(templ) == nullptr) {
    problem_ = std::string("mkdtemp: ") + std::strerror(errno);
    return false;
  }
  dir_ = templ;
  ::chmod(dir_.c_str(), 0755);
  // A fresh uid lets the Pi user's files and processes be told apart by uid alone.
  uid_ = pick_uid();

  for (const char* sub : {"etc", "home", "home/pi-star", "stubs", "state", "pi", "pi/log", "pi/etc",
                          "pi/cfg", "client-bin", "client"}) {
    fs::create_directory(dir_ / sub);
    ::chmod((dir_ / sub).c_str(), 0755);
  }
  ::chmod((dir_ / "client").c_str(), 0700);
  // The home and state folders belong to the Pi user: the mount stub, run as that user, rewrites
  // state/root and appends to mount.log.
  if (::chown(home().c_str(), uid_, uid_) != 0 || ::chown((dir_ / "state").c_str(), uid_, uid_) != 0) {
    problem_ = std::string("chown: ") + std::strerror(errno);
    return false;
  }
  ::chmod(home().c_str(), options_.read_only_home ? 0555 : 0755);

  // The password hash of the Pi user.
  std::string hash;
  // Produces the shadow hash from the password on standard input; on failure `hash` holds
  // openssl's error text.
  if (run_program({openssl, "passwd", "-6", "-stdin"}, options_.password + "\n", hash) != 0) {
    problem_ = "openssl passwd failed: " + hash;
    return false;
  }
  while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();

  // Account files as the server will see them.
  std::string passwd = read_file("/etc/passwd");
  std::string group = read_file("/etc/group");
  std::string shadow = read_file("/etc/shadow");
  // Without a final newline, the appended entry would join the host file's last line.
  auto ensure_nl = [](std::string& s) {
    if (!s.empty() && s.back() != '\n') s += '\n';
  };
  ensure_nl(passwd);
  ensure_nl(group);
  ensure_nl(shadow);
  std::string id = std::to_string(uid_);
  // uid and gid are the same number, with an empty comment field, the fake home and /bin/sh as
  // shell.
  passwd += "pi-star:x:" + id + ":" + id + "::" + home().string() + ":/bin/sh\n";
  group += "pi-star:x:" + id + ":\n";
  shadow += "pi-star:" + hash + ":19000:0:99999:7:::\n";
  // An sshd account is added only when the host's passwd has none, found at the start of the file
  // or after a newline; it gets uid_ + 1 and group 65534, and OpenSSH's privilege separation looks
  // this account up.
  if (passwd.find("\nsshd:") == std::string::npos && passwd.rfind("sshd:", 0) != 0) {
    std::string sid = std::to_string(uid_ + 1);
    passwd += "sshd:x:" + sid + ":65534::/run/sshd:/usr/sbin/nologin\n";
  }
  // These copies are bind-mounted over /etc only inside the server's namespace, so the host's
  // account files stay as they are.
  write_file(dir_ / "etc" / "passwd", passwd);
  write_file(dir_ / "etc" / "group", group);
  write_file(dir_ / "etc" / "shadow", shadow);
  ::chmod((dir_ / "etc" / "passwd").c_str(), 0644);
  ::chmod((dir_ / "etc" / "group").c_str(), 0644);
  ::chmod((dir_ / "etc" / "shadow").c_str(), 0640);

  std::string out;
  // A host key without a passphrase (-N ""), so sshd can load it unattended.
  if (run_program({keygen, "-q", "-t", "ed25519", "-N", "", "-C", "fake-pi-host", "-f",
                   (dir_ / "host_key").string()},
                  "", out) != 0) {
    problem_ = "ssh-keygen (host key) failed: " + out;
    return false;
  }

  // The imitated read-only root: its state, and the stub commands first on the Pi user's PATH.
  const std::string state = (dir_ / "state").string();
  // The imitated root starts read-only; root_read_only() checks for the "ro" prefix.
  write_file(dir_ / "state" / "root", "ro\n");
  write_file(dir_ / "state" / "mount.log", "");
  for (const char* f : {"root", "mount.log"}) {
    if (::chown((dir_ / "state" / f).c_str(), uid_, uid_) != 0) {
      problem_ = std::string("chown: ") + std::strerror(errno);
      return false;
    }
  }
  // With no arguments the stub prints a mount line showing the current ro/rw state; any call with
  // arguments is logged, only exact remounts of / are accepted, refused mode fails after logging,
  // no_effect still records the new state but leaves the home alone, and works with read_only_home
  // toggles the home's owner write bit.
  write_script(dir_ / "stubs" / "mount",
               "#!/bin/sh\n"
               "# Stands in for mount on a Pi-Star root file system.\n"
               "STATE=" + shell_quote(state) + "\n"
               "HOMEDIR=" + shell_quote(home().string()) + "\n"
               "MODE=" + std::string(remount_text(options_.remount)) + "\n"
               "RO_HOME=" + (options_.read_only_home ? "1" : "0") + "\n"
               "if [ $# = 0 ]; then\n"
               "  echo \"/dev/mmcblk0p2 on / type ext4 ($(cat \"$STATE/root\"),noatime)\"\n"
               "  exit 0\n"
               "fi\n"
               "echo \"$*\" >> \"$STATE/mount.log\"\n"
               "case \"$*\" in\n"
               "  '-o remount,rw /') want=rw ;;\n"
               "  '-o remount,ro /') want=ro ;;\n"
               "  *) echo 'mount: only root can do that' >&2; exit 1 ;;\n"
               "esac\n"
               "if [ \"$MODE\" = refused ]; then\n"
               "  echo 'mount: only root can use \"--options\" option' >&2\n"
               "  exit 1\n"
               "fi\n"
               "echo \"$want\" > \"$STATE/root\"\n"
               "if [ \"$MODE\" = works ] && [ \"$RO_HOME\" = 1 ]; then\n"
               "  if [ \"$want\" = rw ]; then chmod u+w \"$HOMEDIR\"; else chmod u-w \"$HOMEDIR\"; fi\n"
               "fi\n"
               "exit 0\n");
  // Drops a leading -n, then either runs the command or fails with a password message, depending
  // on sudo_allowed.
  write_script(dir_ / "stubs" / "sudo",
               "#!/bin/sh\n"
               "# Stands in for sudo: -n never asks for a password.\n"
               "if [ \"$1\" = -n ]; then shift; fi\n"
               "if [ " + std::string(options_.sudo_allowed ? "1" : "0") + " = 1 ]; then exec \"$@\"; fi\n"
               "echo 'sudo: a password is required' >&2\n"
               "exit 1\n");

  // launch_sshd puts the ListenAddress line in front. SetEnv gives sessions a PATH with the stubs
  // first and ZAV_ variables pointing at the fake log, etc and cfg folders; MaxStartups 50 allows
  // many logins in progress at once.
  write_file(dir_ / "sshd_config",
             "HostKey " + (dir_ / "host_key").string() + "\n"
             "PidFile none\n"
             "UsePAM no\n"
             "AllowUsers pi-star\n"
             "PermitRootLogin no\n"
             "PasswordAuthentication yes\n"
             "KbdInteractiveAuthentication no\n"
             "PubkeyAuthentication " + (options_.pubkey_authentication ? "yes" : "no") + "\n"
             "AuthorizedKeysFile .ssh/authorized_keys\n"
             "UseDNS no\n"
             "PrintMotd no\n"
             "PrintLastLog no\n"
             "X11Forwarding no\n"
             "AllowTcpForwarding no\n"
             "PermitUserEnvironment no\n"
             "MaxStartups 50\n"
             "LoginGraceTime 30\n"
             "SetEnv PATH=" + (dir_ / "stubs").string() + ":/usr/bin:/bin ZAV_LOG_DIR=" +
                 log_dir().string() + " ZAV_ETC=" + etc_dir().string() + " ZAV_CFG=" +
                 cfg_dir().string() + "\n");

  // The client side: a wrapper `ssh` with its own configuration, so the real ~/.ssh and
  // /etc/ssh/ssh_config are never read or written.
  write_file(dir_ / "ssh_config",
             "Host *\n"
             "  UserKnownHostsFile /dev/null\n"
             "  GlobalKnownHostsFile /dev/null\n"
             "  UpdateHostKeys no\n"
             "  ControlMaster no\n"
             "  ControlPath none\n");
  // "$@" passes every argument unchanged after -F; exec leaves the real client in the wrapper's
  // process.
  write_script(client_bin_dir() / "ssh", "#!/bin/sh\nexec " + std::string(kSsh) + " -F " +
                                             shell_quote((dir_ / "ssh_config").string()) + " \"$@\"\n");
  return true;
}

bool FakePi::launch_sshd() {
  // A known port means a restart through start_sshd: clients keep the same address, and no retries
  // are made.
  const bool keep_port = port_ != 0;
  std::string unshare = find_on_path("unshare");
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!keep_port) port_ = pick_free_port();
    if (port_ == 0) {
      problem_ = "no free port on 127.0.0.1";
      return false;
    }
    // The listen address is the only line that changes between attempts.
    std::string config = read_file(dir_ / "sshd_config");
    std::size_t first_nl = config.find('\n');
    // A ListenAddress line from an earlier attempt is always the first line; it is removed so
    // lines don't pile up.
    if (config.rfind("ListenAddress ", 0) == 0) config.erase(0, first_nl + 1);
    config = "ListenAddress 127.0.0.1:" + std::to_string(port_) + "\n" + config;
    write_file(dir_ / "sshd_config", config);

    const fs::path log = dir_ / "sshd.log";
    int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log_fd < 0) {
      problem_ = std::string("open sshd.log: ") + std::strerror(errno);
      return false;
    }
    // Only log text written after this offset belongs to this attempt.
    const std::size_t log_start = read_file(log).size();
    int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // set -e stops before sshd if any mount fails; $1 is dir_, passed after "fake-pi", which
    // becomes $0. The tmpfs mounts keep sshd's run folder and logs inside the namespace.
    const std::string script =
        "set -e\n"
        "mount --bind \"$1/etc/passwd\" /etc/passwd\n"
        "mount --bind \"$1/etc/group\" /etc/group\n"
        "mount --bind \"$1/etc/shadow\" /etc/shadow\n"
        "mount -t tmpfs tmpfs /run\n"
        "mkdir -m 755 /run/sshd\n"
        "mount -t tmpfs tmpfs /var/log\n"
        "exec " + std::string(kSshd) + " -D -e -f \"$1/sshd_config\"\n";
    // Private propagation keeps the mounts below from reaching the host's mount table.
    std::vector<std::string> argv = {unshare, "--mount", "--propagation", "private", "/bin/sh", "-c",
                                     script, "fake-pi", dir_.string()};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, null_fd, 0);
    posix_spawn_file_actions_adddup2(&actions, log_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, log_fd, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(log_fd);
    ::close(null_fd);
    if (rc != 0) {
      problem_ = std::string("could not start unshare: ") + std::strerror(rc);
      return false;
    }
    // unshare without --fork execs the shell in its own process and the script execs sshd, so this
    // pid becomes the server itself.
    sshd_pid_ = pid;

    // Wait until it listens (or ends).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    bool listening = false;
    bool ended = false;
    while (std::chrono::steady_clock::now() < give_up) {
      std::string text = read_file(log);
      if (text.size() > log_start && text.find("Server listening on", log_start) != std::string::npos) {
        listening = true;
        break;
      }
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (listening) {
      // The namespace is recorded once in the "namespaces" file so leftover_processes can find
      // session processes even after sshd has stopped; the open fd keeps the namespace, and with
      // it its id, alive.
      std::string ns = mount_namespace_of(pid);
      std::string known = read_file(dir_ / "namespaces");
      if (!ns.empty() && known.find(ns + "\n") == std::string::npos) {
        append_file(dir_ / "namespaces", ns + "\n");
        const std::string ns_path = "/proc/" + std::to_string(pid) + "/ns/mnt";
        int fd = ::open(ns_path.c_str(), O_RDONLY | O_CLOEXEC);
        // Pinned before use: if the server is already gone, its namespace number proves nothing.
        if (fd >= 0 && mount_namespace_of(pid) == ns) {
          namespace_fds_.push_back(fd);
        } else {
          if (fd >= 0) ::close(fd);
          known = read_file(dir_ / "namespaces");
          std::size_t at = known.find(ns + "\n");
          // When pinning fails the entry is taken out again, so only pinned namespaces are
          // matched.
          if (at != std::string::npos) known.erase(at, ns.size() + 1);
          write_file(dir_ / "namespaces", known);
        }
      }
      return true;
    }
    // A server that neither listened nor ended in time is killed and reaped before the next
    // attempt.
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    sshd_pid_ = -1;
    std::string text = read_file(log);
    problem_ = "the fake Pi's sshd did not start: " + text.substr(std::min(log_start, text.size()));
    // Only a port taken in the meantime is worth another try.
    if (keep_port || problem_.find("Address already in use") == std::string::npos) return false;
  }
  return false;
}

void FakePi::stop_sshd() {
  // Sends SIGTERM, polls 5 s at 5 ms steps, counts ECHILD as already reaped, and falls back to
  // SIGKILL with a blocking wait.
  if (sshd_pid_ <= 0) return;
  ::kill(sshd_pid_, SIGTERM);
  bool reaped = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < give_up) {
    pid_t r = ::waitpid(sshd_pid_, nullptr, WNOHANG);
    if (r == sshd_pid_ || (r < 0 && errno == ECHILD)) {
      reaped = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!reaped) {
    ::kill(sshd_pid_, SIGKILL);
    ::waitpid(sshd_pid_, nullptr, 0);
  }
  sshd_pid_ = -1;
}

bool FakePi::start_sshd() {
  // Does nothing while running; it needs a prepared folder and a port from an earlier launch, and
  // restarts on that same port.
  if (sshd_pid_ > 0) return true;
  if (dir_.empty() || port_ == 0) return false;
  return launch_sshd();
}

std::vector<pid_t> FakePi::leftover_processes() const {
  std::vector<pid_t> out;
  if (dir_.empty()) return out;
  std::string known = read_file(dir_ / "namespaces");
  std::set<std::string> namespaces;
  std::istringstream in(known);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) namespaces.insert(line);
  }
  for (const auto& p : list_processes()) {
    // The server itself is left to stop_sshd.
    if (p.pid == sshd_pid_) continue;
    // A process counts as left over when it runs as the Pi user or lives in any recorded
    // namespace, which catches session processes running as other users too.
    if (p.uid == uid_ || namespaces.count(p.mnt_ns) != 0) out.push_back(p.pid);
  }
  return out;
}

// Processes of the Pi user's uid only, without the namespace test.
std::vector<pid_t> FakePi::user_processes() const {
  std::vector<pid_t> out;
  if (dir_.empty()) return out;
  for (const auto& p : list_processes()) {
    if (p.uid == uid_) out.push_back(p.pid);
  }
  return out;
}

void FakePi::kill_leftover_processes() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    // The list is made again each round, so processes started in the meantime are caught, until
    // none remain or 5 s have passed.
    std::vector<pid_t> pids = leftover_processes();
    if (pids.empty() || std::chrono::steady_clock::now() > give_up) break;
    for (pid_t pid : pids) ::kill(pid, SIGKILL);
    // Reap those that are our own children (none usually: they belong to the server).
    for (pid_t pid : pids) ::waitpid(pid, nullptr, WNOHANG);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void FakePi::write_log(std::string_view name, std::string_view text) const {
  // 0644 lets the Pi user, a different uid, read files created here by root.
  write_file(log_dir() / name, text);
  ::chmod((log_dir() / name).c_str(), 0644);
}

void FakePi::append_log(std::string_view name, std::string_view text) const {
  append_file(log_dir() / name, text);
  ::chmod((log_dir() / name).c_str(), 0644);
}

void FakePi::remove_log(std::string_view name) const {
  std::error_code ec;
  fs::remove(log_dir() / name, ec);
}

// Access and modification times are both set to the same whole second.
void FakePi::set_log_mtime(std::string_view name, std::int64_t unix_seconds) const {
  timespec times[2];
  times[0].tv_sec = static_cast<time_t>(unix_seconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  ::utimensat(AT_FDCWD, (log_dir() / name).c_str(), times, 0);
}

void FakePi::write_cfg(std::string_view name, std::string_view text) const {
  write_file(cfg_dir() / name, text);
  ::chmod((cfg_dir() / name).c_str(), 0644);
}

void FakePi::write_etc(std::string_view name, std::string_view text) const {
  write_file(etc_dir() / name, text);
  ::chmod((etc_dir() / name).c_str(), 0644);
}

// The .ssh folder gets 0700 and the key file 0600, both owned by the Pi user, the modes OpenSSH
// expects; a failed chown returns early.
void FakePi::write_authorized_keys(std::string_view text) const {
  const fs::path ssh_dir = home() / ".ssh";
  std::error_code ec;
  fs::create_directory(ssh_dir, ec);
  ::chmod(ssh_dir.c_str(), 0700);
  if (::chown(ssh_dir.c_str(), uid_, uid_) != 0) return;
  write_file(authorized_keys_path(), text);
  ::chmod(authorized_keys_path().c_str(), 0600);
  if (::chown(authorized_keys_path().c_str(), uid_, uid_) != 0) return;
}

void FakePi::install_public_key(std::string_view public_key) const {
  // Surrounding whitespace is trimmed and the key is appended on a line of its own, keeping the
  // keys already there.
  std::string_view key = public_key;
  while (!key.empty() && std::isspace(static_cast<unsigned char>(key.front()))) key.remove_prefix(1);
  while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.remove_suffix(1);
  std::string text = authorized_keys();
  if (!text.empty() && text.back() != '\n') text += '\n';
  text.append(key);
  text += '\n';
  write_authorized_keys(text);
}

std::string FakePi::authorized_keys() const { return read_file(authorized_keys_path()); }

// Generated without a passphrase on first use and reused afterwards; a failed ssh-keygen is not
// reported, and the path is returned either way.
fs::path FakePi::client_key() const {
  const fs::path key = dir_ / "client" / "id_ed25519";
  if (!fs::exists(key)) {
    std::string out;
    run_program({find_on_path("ssh-keygen"), "-q", "-t", "ed25519", "-N", "", "-C", "fake-pi-client",
                 "-f", key.string()},
                "", out);
  }
  return key;
}

std::string FakePi::client_public_key() const {
  fs::path pub = client_key();
  pub += ".pub";
  std::string text = read_file(pub);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

void FakePi::authorize_client_key() const { install_public_key(client_public_key()); }

bool FakePi::root_read_only() const {
  std::string s = read_file(dir_ / "state" / "root");
  // True when state/root starts with "ro"; a missing file reads as empty and gives false.
  return s.rfind("ro", 0) == 0;
}

std::vector<std::string> FakePi::mount_calls() const {
  std::vector<std::string> out;
  std::istringstream in(read_file(dir_ / "state" / "mount.log"));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool FakePi::home_writable() const {
  struct stat st {};
  if (::stat(home().c_str(), &st) != 0) return false;
  // Only the owner's write bit counts, since the Pi user owns the home.
  return (st.st_mode & S_IWUSR) != 0;
}

std::string FakePi::server_log() const { return read_file(dir_ / "sshd.log"); }

}  // namespace harnwick
