// A block of memory straight from the system for a large table that is filled in one go.
#pragma once

#include <cstddef>

namespace harnwick {

// Private, zeroed memory mapped on its own: a page is backed only when it is first written, and
// the block asks for huge pages (2 MiB) where the system offers them, so that filling a large
// table costs a few page faults instead of one per 4 KiB. Move-only; not thread-safe (plain
// memory of its owner).
class MemoryBlock {
 public:
  // No memory.
  MemoryBlock() = default;
  // At least `bytes` of zeroed memory (none for 0); throws std::bad_alloc when the system
  // refuses the mapping.
  explicit MemoryBlock(std::size_t bytes);
  MemoryBlock(MemoryBlock&& other) noexcept;
  MemoryBlock& operator=(MemoryBlock&& other) noexcept;
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;
  ~MemoryBlock();

  char* data() const { return data_; }
  // The usable bytes: at least those asked for.
  std::size_t size() const { return size_; }

  // The size of a huge page, the unit the block is laid out in.
  static constexpr std::size_t kHugePage = 2u << 20;

 private:
  void release();

  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace harnwick
