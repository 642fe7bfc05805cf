// Clearing up at start what saves of settings.json left behind when the program was stopped before
// they ended (killed, the power cut).
//
// Thread-safety: a free function without shared state; it moves and removes files beside the
// settings file, so it runs once, at start, before anything reads or writes that file.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace harnwick {

// Looks where saves to `path` write: beside the file it leads to when it is a link (links followed)
// and beside `path` itself. A leftover that may be the only copy of the old settings is never
// removed: it keeps its bytes under the name "{name}.kept-{UTC time}" beside it. When the file is
// missing, the newest leftover beside it that holds whole settings (a save stopped after its new
// file was complete) is moved into its place; further whole ones are kept likewise. Every other
// leftover (a save's own temporary file, which may hold the QRZ password) is removed. Returns the
// notice for the operator, one complete sentence per file moved in or kept, or per failure to
// remove or keep; none when there was nothing to say.
std::optional<std::string> clean_up_cut_saves(const std::filesystem::path& path,
                                              std::chrono::system_clock::time_point now);

}  // namespace harnwick
