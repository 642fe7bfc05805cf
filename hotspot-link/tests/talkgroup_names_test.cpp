#include "hotspot-link/talkgroup_names.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace harnwick
