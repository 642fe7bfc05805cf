// Splits the bytes that arrive from the radio's serial port into text lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace harnwick {

// A line ends at CR or LF; an empty line is never delivered, so CR LF ends one line. A line
// keeps its first 512 bytes (the rest up to its end is dropped). Each line is decoded as UTF-8
// with every invalid sequence replaced by U+FFFD, so a character split between two chunks
// arrives whole. Not thread-safe: one reader feeds it.
class LineSplitter {
 public:
  static constexpr std::size_t kMaxLineBytes = 512;

  // Goes through `bytes` in order and calls on_line(std::string) for each line they end.
  // Bytes after the last line end wait for the next call.
  template <typename OnLine>
  void feed(std::string_view bytes, OnLine&& on_line) {
    for (char c : bytes) {
      if (c != '\r' && c != '\n') {
        if (buffer_.size() < kMaxLineBytes) buffer_.push_back(c);
        continue;
      }
      if (buffer_.empty()) continue;
      std::string line = utf8_lossy(buffer_);
      buffer_.clear();
      on_line(std::move(line));
    }
  }

  // Drops a partial line.
  void clear() { buffer_.clear(); }

  // The bytes of the partial line so far.
  std::size_t pending() const { return buffer_.size(); }

 private:
  std::string buffer_;
};

}  // namespace harnwick
