// Small files read whole and replaced in one step, without ever waiting on, reading from or
// writing over something that is not a regular file (a named pipe, a device, a folder).
//
// Thread-safety: free functions without shared state, callable from any thread. Two calls on the
// same path at once are the caller's to avoid; the file system is shared with every other program,
// so what a path names may change between two calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace harnwick {

// What a path names once links are followed.
enum class FileKind { missing, regular, folder, named_pipe, device, socket, other };

// What `path` names now, links followed; missing also when it cannot be examined (a folder on
// the way that may not be searched, say).
FileKind file_kind(const std::filesystem::path& path);

// The outcome of read_small_file. `error` first, then `kind`, then `size`: only a regular file of
// at most the limit is read, and only then are `bytes` its content.
struct SmallFileRead {
  int error = 0;                      // the system's error number; ENOENT when nothing is there
  FileKind kind = FileKind::missing;  // what the path named; missing when it could not be examined
  std::uint64_t size = 0;             // the regular file's length in bytes
  std::string bytes;
};

// Reads the whole regular file at `path` (links followed) when it holds at most `limit` bytes.
// Looks before it opens and again after, and opens without waiting, so nothing but a regular file
// is ever read and no call blocks on a named pipe or a device.
SmallFileRead read_small_file(const std::filesystem::path& path, std::uint64_t limit);

// Where a write to a path lands: the path itself, or the end of its chain of links.
struct WriteTarget {
  int error = 0;               // why a link or the path could not be examined (ELOOP: too many links)
  std::filesystem::path path;  // the last link's target, read from the link's own folder
  FileKind kind = FileKind::missing;  // what is there now
};

// Follows the links at `path` (at most 40) to the name a write would replace. A link to nothing
// ends at the name it points to, with kind missing.
WriteTarget write_target(const std::filesystem::path& path);

// Creates `dir` and every missing folder above it, each new one with `mode`; an existing folder is
// no fault. Returns 0 or the error number.
int make_folders(const std::filesystem::path& dir, unsigned mode);

// Writes `bytes` to a new temporary file beside `path` with `mode`, makes it durable and moves it
// over `path` in one step (a link at `path` itself would be replaced, not followed). A failure
// removes the temporary file and leaves `path` as it was. Returns 0 or the error number.
int replace_file(const std::filesystem::path& path, std::string_view bytes, unsigned mode);

// Gives the file at `from` the further name `to` in the same folder, so that it keeps its bytes and
// mode when `from` is replaced; where the system refuses a second name (another user's file, a
// file system without them), writes a durable copy of its bytes and mode to `to` instead, leaving
// `from` as it is. Never replaces anything at `to` (EEXIST). Returns 0 or the error number.
int add_name(const std::filesystem::path& from, const std::filesystem::path& to);

// Replaces the file at `path` with `bytes` like replace_file, keeping the old file under the new name
// `keep_as` in the same folder, for a file that may be neither linked nor read (another user's):
// the new file reaches the disk under a temporary name, takes its swap name (".{name}.swap-" and its
// own inode number) and is swapped with the old one in one step, so `path` is never missing, and
// the old file then moves from the swap name to `keep_as`. Where the file system cannot swap two
// names, the old file is moved to `keep_as` first and `path` is missing until the new file is moved
// in from the swap name. Never replaces anything at `keep_as` (EEXIST). Returns 0 or the error
// number; after an error `path` holds the old file and nothing else is left, unless even putting
// the old file back failed (then it keeps the swap name, which find_save_leftovers reports as a
// possible old file).
int replace_file_keeping_old(const std::filesystem::path& path, std::string_view bytes, unsigned mode,
                             const std::filesystem::path& keep_as);

// Moves the file at `from` to the new name `to` in the same folder, never replacing anything there
// (EEXIST), and makes the move durable. Returns 0 or the error number.
int move_to_new_name(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the file (or link) at `path` and makes the removal durable. Returns 0 or the error number.
int remove_file(const std::filesystem::path& path);

// A file that a save to a path (replace_file, add_name, replace_file_keeping_old, or a save of an
// earlier version) leaves beside it when the program is stopped before the save ends.
struct SaveLeftover {
  std::filesystem::path path;
  // It may be the only copy of the file the save replaced: a swap file that is no longer the new
  // file its name gives, or a temporary file of another user's than the one who owns the file at
  // the path (links followed; the running user when nothing is there), unless that is root.
  // Otherwise it holds only what a save was writing: the new text, or a copy of a file still there.
  bool may_be_old_file = false;
  std::chrono::system_clock::time_point modified;  // when it was last written
};

// What find_save_leftovers found; `error` is 0 or why the folder could not be read (all of it).
struct SaveLeftovers {
  int error = 0;
  std::vector<SaveLeftover> files;  // by name
};

// The regular files (links are not followed) in `path`'s folder named as a save's temporary file
// for `path` (".{name}.tmp-" and six letters or digits) or its swap file (".{name}.swap-" and a
// number). Changes nothing.
SaveLeftovers find_save_leftovers(const std::filesystem::path& path);

}  // namespace harnwick
