// The talkgroup names of one hotspot, from the "#TG" rows a Pi sends at every connection (up to
// 40,000 of them): bounded in ids and in name length, and kept compactly in one block of memory
// (a table of ids, then the names). The block is sized for the bound when the first name arrives
// and never grows through smaller ones; its pages are backed only as they are written, in huge
// pages where the system offers them, so a burst of rows costs few page faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/memory_block.h"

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
    std::uint32_t id;
    std::uint32_t at;  // 0: empty; else 1 + where the name's record starts among the names
  };

  Slot* slots() const { return reinterpret_cast<Slot*>(block_.data()); }
  char* names() const { return block_.data() + names_start_; }
  std::size_t index_of(std::uint32_t id) const;  // the slot holding id, or the empty one to take
  bool fits(std::string_view name) const { return names_size_ + 2 + name.size() <= names_capacity_; }
  std::uint32_t append_name(std::string_view name);
  std::string_view name_at(std::uint32_t at) const;
  void allocate();
  void compact();

  std::size_t max_ids_;
  std::size_t max_chars_;
  // The slots (open addressing, linear probing, at most 4/5 full once max_ids ids are kept),
  // then the names: records of two bytes of length (little-endian) and the name's bytes.
  MemoryBlock block_;
  std::size_t slot_count_ = 0;
  std::size_t names_start_ = 0;
  std::size_t names_size_ = 0;
  std::size_t names_capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t stale_bytes_ = 0;  // records no slot refers to any more
};

}  // namespace harnwick
