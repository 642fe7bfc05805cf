#include "platform/memory_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace harnwick {
namespace {

TEST(MemoryBlock, GivesZeroedWritableMemoryAndMovesItsOwnership) {
  EXPECT_EQ(MemoryBlock().data(), nullptr);
  EXPECT_EQ(MemoryBlock(0).size(), 0u);

  // Sizes below, at and above the huge page: at least what was asked, all zero, all writable.
  for (const std::size_t bytes : {std::size_t{1}, MemoryBlock::kHugePage, 3 * MemoryBlock::kHugePage + 5}) {
    MemoryBlock block(bytes);
    ASSERT_NE(block.data(), nullptr);
    ASSERT_GE(block.size(), bytes);
    char* const data = block.data();
    EXPECT_TRUE(std::all_of(data, data + block.size(), [](char c) { return c == 0; })) << bytes;
    std::memset(data, 0x5A, block.size());

    MemoryBlock moved(std::move(block));
    EXPECT_EQ(block.data(), nullptr);
    EXPECT_EQ(block.size(), 0u);
    EXPECT_EQ(moved.data(), data);
    EXPECT_EQ(moved.data()[moved.size() - 1], 0x5A);

    MemoryBlock other(1);
    other = std::move(moved);  // the block it held is released
    EXPECT_EQ(other.data(), data);
    EXPECT_EQ(moved.data(), nullptr);
  }
}

}  // namespace
}  // namespace harnwick
