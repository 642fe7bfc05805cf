// Where the program keeps its per-user files, and reading the environment.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace harnwick {

// The per-user configuration folder (the folder that holds the program's own folder): the value
// of XDG_CONFIG_HOME when it is an absolute path, else ".config" in the user's home folder (HOME,
// or the user database when HOME is unset or empty), made absolute. The folder need not exist.
// The error is a sentence such as "the home folder is not known (HOME is not set)".
Result<std::filesystem::path> user_config_dir();

// The value of an environment variable; none when it is not set (an empty value is a value).
// Reads only: the program never changes its own environment while threads run.
std::optional<std::string> env_var(std::string_view name);

// The full path of the running program's own executable (from /proc/self/exe), or none when the
// system cannot give it.
std::optional<std::filesystem::path> own_executable_path();

}  // namespace harnwick
