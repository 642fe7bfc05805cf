#include "hotspot-link/talkgroup_names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace harnwick {
namespace {

TEST(TalkgroupNames, RenamesGrowsAndStaysBounded) {
  TalkgroupNames names(3000, 8);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(names.find(91), std::nullopt);
  for (std::uint32_t id = 0; id < 3100; ++id) names.set(id * 7919, "TG " + std::to_string(id));
  EXPECT_EQ(names.size(), 3000u);
  EXPECT_EQ(names.find(0), "TG 0");
  EXPECT_EQ(names.find(2999u * 7919), "TG 2999");
  EXPECT_EQ(names.find(3000u * 7919), std::nullopt);  // beyond the bound
  // Renames, shorter and longer (cut to 8 characters), many times over: every name stays right.
  for (int round = 0; round < 40; ++round) {
    for (std::uint32_t id = 0; id < 3000; ++id) {
      names.set(id * 7919, round % 2 == 0 ? "x" : "a longer name " + std::to_string(id + round));
    }
  }
  for (std::uint32_t id = 0; id < 3000; ++id) EXPECT_EQ(names.find(id * 7919), "a longer") << id;
  names.set(7919, "");
  EXPECT_EQ(names.find(7919), "");
  EXPECT_EQ(names.size(), 3000u);
}

// Renames that lengthen and shorten names over and over fill the block with stale records: the
// names kept move together again and every one stays right.
TEST(TalkgroupNames, KeepsEveryNameThroughLongAndShortRenames) {
  TalkgroupNames names(5, 300);
  std::map<std::uint32_t, std::string> expected;
  for (int round = 0; round < 4000; ++round) {
    const auto id = static_cast<std::uint32_t>(round % 5) * 1000003u;
    // Lengths from 1 to 300 in a scattered order, in a character of its own per round.
    const std::size_t length = 1 + static_cast<std::size_t>((round * 37) % 300);
    std::string name(length, static_cast<char>('a' + round % 26));
    names.set(id, name);
    expected[id] = name;
    for (const auto& [known, text] : expected) ASSERT_EQ(names.find(known), text) << "round " << round << ", id " << known;
  }
  EXPECT_EQ(names.size(), 5u);
}

// The engine's bounds with names of the longest kind (64 four-byte characters), each written
// over a short one: every one fits.
TEST(TalkgroupNames, HoldsTheBoundInTheLongestNames) {
  TalkgroupNames names(40000, 64);
  std::string wide;
  for (int i = 0; i < 64; ++i) wide += "\xF0\x9F\x93\xBB";  // U+1F4FB
  for (std::uint32_t id = 1; id <= 40001; ++id) names.set(id, std::to_string(id));
  for (std::uint32_t id = 1; id <= 40001; ++id) names.set(id, wide + "cut");
  EXPECT_EQ(names.size(), 40000u);
  EXPECT_EQ(names.find(40001), std::nullopt);
  for (std::uint32_t id = 1; id <= 40000; ++id) ASSERT_EQ(names.find(id), wide) << id;
}

}  // namespace
}  // namespace harnwick
