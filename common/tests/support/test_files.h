// Files for tests: a temporary folder removed with everything in it, and whole-file reads and
// writes of raw bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace harnwick {

// A new, empty folder in the system's temporary folder, named "harnwick-{name}-XXXXXX", removed
// with everything in it when the object goes. Throws std::system_error when it cannot be made.
class TempDir {
 public:
  explicit TempDir(std::string_view name = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& p);

// Replaces the file's bytes with `bytes` (creating it).
void write_file(const std::filesystem::path& p, std::string_view bytes);

// Adds `bytes` at the end of the file (creating it).
void append_file(const std::filesystem::path& p, std::string_view bytes);

// The permission bits (mode & 07777) of `p`; 0xFFFF when it cannot be examined.
unsigned mode_of(const std::filesystem::path& p);

// write_file, then mode 0755: a shell script or other stand-in program.
void write_script(const std::filesystem::path& p, std::string_view text);

}  // namespace harnwick
