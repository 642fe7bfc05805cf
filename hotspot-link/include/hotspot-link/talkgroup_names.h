// The talkgroup names of one hotspot, from the "#TG" rows a Pi sends at every connection (up to
// 40,000 of them): bounded in ids and in name length, and kept compactly (one table of ids and
// one block of names) so that a burst of rows allocates little.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harnwick {

// Not thread-safe: used under its engine's lock.
class TalkgroupNames {
 public:
  TalkgroupNames(std::size_t max_ids, std::size_t max_chars) : max_ids_(max_ids), max_chars_(max_chars) {}

  // Names `id` with the first max_chars characters of `name` (valid UTF-8). A known id is
  // renamed; a new id is ignored once max_ids ids are kept.
  void set(std::uint32_t id, std::string_view name);

  // The name of `id`, or nothing. Valid until the next set().
  std::optional<std::string_view> find(std::uint32_t id) const;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  struct Slot {
    std::uint32_t id = 0;
    std::uint32_t at = 0;  // 0: empty; else 1 + where the name's record starts in names_
  };

  std::size_t index_of(std::uint32_t id) const;  // the slot holding id, or the empty one to take
  std::uint32_t append_name(std::string_view name);
  std::string_view name_at(std::uint32_t at) const;
  void grow();
  void compact();

  std::size_t max_ids_;
  std::size_t max_chars_;
  std::vector<Slot> slots_;  // open addressing, linear probing; a power of two in size
  std::string names_;        // records: two bytes of length (little-endian), then the bytes
  std::size_t size_ = 0;
  std::size_t stale_bytes_ = 0;  // records no slot refers to any more
};

}  // namespace harnwick
