/*
 * Makes sure a folder exists that only the current effective user controls: it is created with
 * mode 0700 when absent, and checked whether it was just made or already there.
 */
#include "platform/own_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_error.h"

namespace harnwick {

Status make_own_folder(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Error{system_error_text(errno)};
  struct stat st{};
  // lstat, not stat, so a link standing in the folder's place is judged as itself and refused as
  // not a folder.
  if (::lstat(dir.c_str(), &st) != 0) return Error{system_error_text(errno)};
  if (!S_ISDIR(st.st_mode)) return Error{"it is not a folder"};
  if (st.st_uid != ::geteuid()) return Error{"it belongs to another user"};
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Error{"others may change it"};
  return ok_status();
}

}  // namespace harnwick
