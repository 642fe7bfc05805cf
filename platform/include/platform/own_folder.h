// A folder that only the running user can change: a place for files (locks) that another user
// must never be able to replace or hold.
//
// Thread-safety: a free function without shared state, callable from any thread.
#pragma once

#include <filesystem>

#include "common/result.h"

namespace harnwick {

// Makes `dir` (mode 0700) where it is missing, its parent having to exist, and checks that it is
// the running user's own: a folder itself (not a link), owned by the effective user, writable by
// no one else. The Error is a phrase that says why not (the system's text, or "it belongs to
// another user", "others may change it", "it is not a folder").
Status make_own_folder(const std::filesystem::path& dir);

}  // namespace harnwick
