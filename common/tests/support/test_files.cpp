/*
 * Makes uniquely named temporary folders with mkdtemp and removes them recursively on destruction.
 * It also reads and writes whole files in binary mode. write_file and append_file differ only in
 * the open mode they pass to put.
 */
#include "test_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace harnwick {

namespace fs = std::filesystem;

TempDir::TempDir(std::string_view name) {
  std::string tmpl = (fs::temp_directory_path() / ("harnwick-" + std::string(name) + "-XXXXXX")).string();
  // mkdtemp replaces the trailing XXXXXX in place, so afterwards tmpl holds the real folder name.
  if (::mkdtemp(tmpl.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
  }
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A missing or unreadable file gives the same empty string as an empty file.
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

void put(const fs::path& p, std::string_view bytes, std::ios::openmode mode) {
  std::ofstream out(p, std::ios::binary | mode);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void write_file(const fs::path& p, std::string_view bytes) { put(p, bytes, std::ios::trunc); }

void append_file(const fs::path& p, std::string_view bytes) { put(p, bytes, std::ios::app); }

unsigned mode_of(const fs::path& p) {
  struct stat st;
  // 0xFFFF lies outside the 07777 mask, so it can never be mistaken for a real mode.
  if (::stat(p.c_str(), &st) != 0) return 0xFFFF;
  return st.st_mode & 07777;
}

void write_script(const fs::path& p, std::string_view text) {
  write_file(p, text);
  ::chmod(p.c_str(), 0755);
}

}  // namespace harnwick
