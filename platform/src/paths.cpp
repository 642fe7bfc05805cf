/*
 * Finds where the program keeps per-user settings and where its own executable lies.
 * user_config_dir prefers an absolute XDG_CONFIG_HOME, otherwise HOME plus .config. Only when HOME
 * is unset or empty does it ask the user database through home_from_user_database. env_var is the
 * reader of the environment here and returns nothing for a variable that is unset or whose name
 * could not be one. Folder results come back lexically normalised.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace harnwick {

std::optional<std::string> env_var(std::string_view name) {
  // A name that is empty or holds '=' or a NUL cannot name a variable (getenv would see a
  // different or shortened name), so it reads as unset.
  if (name.empty() || name.find('=') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

namespace {

// The home folder from the user database, or the reason there is none.
Result<std::string> home_from_user_database() {
  // sysconf gives -1 where the system sets no bound; 16384 bytes is then the first try.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  std::vector<char> buf(static_cast<std::size_t>(size));
  struct passwd pw;
  struct passwd* found = nullptr;
  for (;;) {
    const int rc = ::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found);
    // ERANGE means the entry did not fit: the buffer doubles (16384, 32768, ...) until it holds 1
    // MiB, after which a further ERANGE is returned as an error.
    if (rc == ERANGE && buf.size() < (1u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (rc != 0) {
      return Error{"the home folder is not known (HOME is not set and the user database gave: " +
                   std::generic_category().message(rc) + ")"};
    }
    break;
  }
  // rc 0 with no entry means the uid is not in the user database at all.
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    return Error{"the home folder is not known (HOME is not set and the user has no home folder)"};
  }
  return std::string(found->pw_dir);
}

}  // namespace

Result<std::filesystem::path> user_config_dir() {
  namespace fs = std::filesystem;
  // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored, like an empty one.
  if (auto xdg = env_var("XDG_CONFIG_HOME"); xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) {
    return fs::path(*xdg).lexically_normal();
  }
  std::string home;
  if (auto h = env_var("HOME"); h && !h->empty()) {
    home = *h;
  } else {
    auto from_db = home_from_user_database();
    if (!from_db) return Error{from_db.error()};
    home = std::move(from_db).value();
  }
  std::error_code ec;
  // absolute only changes a relative HOME, which is then taken against the current folder.
  fs::path dir = fs::absolute(fs::path(home) / ".config", ec);
  if (ec) return Error{"the configuration folder could not be found (" + ec.message() + ")"};
  return dir.lexically_normal();
}

std::optional<std::filesystem::path> own_executable_path() {
  std::error_code ec;
  // Linux's link to the running image; any failure gives no path rather than an error.
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

}  // namespace harnwick
