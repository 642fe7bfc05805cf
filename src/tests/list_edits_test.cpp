/*
 * Checks how ids are made from names and how hotspot and radio entries are added or replaced.
 * make_slug turns a display name into an id: ASCII letters and digits are kept in lower case, and
 * every other run of characters becomes one hyphen. upsert_hotspot and upsert_radio use that slug
 * when the given id is blank, and add the lowest free numeric suffix when the slug is taken. They
 * trim fields before checking them, return the id or the checking message, and leave the list
 * unchanged when a check fails.
 */
#include "app/list_edits.h"

#include <gtest/gtest.h>

#include "settings/validation.h"

namespace harnwick {
namespace {

// Leading and trailing separators are dropped and an empty result falls back to "hotspot"; for
// "--Top--Floor--" the hyphen runs collapse to one, giving "top-floor".
TEST(MakeSlug, FollowsTheCharacterRules) {
  const std::pair<const char*, const char*> cases[] = {
      {"Shack Pi #2", "shack-pi-2"},
      {"--Top--Floor--", "top-floor"},
      {"  Loft  ", "loft"},
      {"\u00e9t\u00e9", "t"},            // non-ASCII letters are separators, none at the start
      {"Caf\u00e9 Pi", "caf-pi"},
      {"\u00e9\u00e8\u00ea", "hotspot"},  // only non-ASCII letters
      {"#!?", "hotspot"},
      {"", "hotspot"},
      {"\u3000Roof\u00a0Top\u3000", "roof-top"},  // Unicode white space trimmed, inner one a separator
      {"A_B-C", "a-b-c"},
      {"IC-705", "ic-705"},
  };
  for (const auto& [name, slug] : cases) EXPECT_EQ(make_slug(name), slug) << name;
}

// Only id, name and host are set; every other field keeps its default.
HotspotConfig hotspot(std::string id, std::string name, std::string host = "192.168.1.50") {
  HotspotConfig h;
  h.id = std::move(id);
  h.name = std::move(name);
  h.host = std::move(host);
  return h;
}

TEST(UpsertHotspot, NewEntriesGetUniqueIdsAndFillGaps) {
  std::vector<HotspotConfig> list;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(upsert_hotspot(list, hotspot("", "Shack Pi")));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, "shack-pi");
  EXPECT_EQ(list[1].id, "shack-pi-2");
  EXPECT_EQ(list[2].id, "shack-pi-3");
  // This removes "shack-pi-2" and keeps the other entries, leaving a gap that the next blank-id
  // insert fills; an id of blanks counts as blank.
  retain_other_hotspots(list, "shack-pi-2");
  auto id = upsert_hotspot(list, hotspot("  ", "Shack Pi"));
  ASSERT_TRUE(id);
  EXPECT_EQ(id.value(), "shack-pi-2");
  EXPECT_EQ(list.back().id, "shack-pi-2");
  // Only punctuation: "hotspot", then "hotspot-2".
  EXPECT_EQ(upsert_hotspot(list, hotspot("", "***")).value(), "hotspot");
  // Both names slug to the fallback "hotspot", so the second one collides and gets "-2".
  EXPECT_EQ(upsert_hotspot(list, hotspot("", "???")).value(), "hotspot-2");
}

// With duplicate ids only the first match is replaced. An explicit id is neither trimmed nor
// slugged, so " spaced " matches itself exactly on the second upsert.
TEST(UpsertHotspot, ReplacesTheFirstEntryWithTheIdInPlaceOrAppends) {
  std::vector<HotspotConfig> list = {hotspot("a", "A"), hotspot("dup", "First"), hotspot("dup", "Second")};
  ASSERT_TRUE(upsert_hotspot(list, hotspot("dup", "Edited")));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].name, "Edited");
  EXPECT_EQ(list[2].name, "Second");
  ASSERT_TRUE(upsert_hotspot(list, hotspot(" spaced ", "Spaced")));  // kept with its blanks, appended
  EXPECT_EQ(list.back().id, " spaced ");
  ASSERT_TRUE(upsert_hotspot(list, hotspot(" spaced ", "Again")));
  EXPECT_EQ(list.size(), 4u);
  EXPECT_EQ(list.back().name, "Again");
}

TEST(UpsertHotspot, TrimsBeforeCheckingAndLeavesTheListAloneOnAFailedCheck) {
  std::vector<HotspotConfig> list;
  HotspotConfig h = hotspot("", "  Loft  ", "pi-star.local ");
  h.user = " pi-star ";
  ASSERT_TRUE(upsert_hotspot(list, h));
  EXPECT_EQ(list[0].name, "Loft");
  EXPECT_EQ(list[0].host, "pi-star.local");
  EXPECT_EQ(list[0].user, "pi-star");
  // "no host" fails the host check, and the error is the shared validation message.
  auto bad = upsert_hotspot(list, hotspot("", "Bad", "no host"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), kHotspotHostMessage);
  EXPECT_EQ(list.size(), 1u);
}

TEST(UpsertRadio, TrimsOnlyTheNameAndUsesTheRadioChecks) {
  Settings s;
  RadioConfig r;
  r.name = "  IC-705 ";
  r.source = RadioSourceConfig::udp(2237);
  auto id = upsert_radio(s, r);
  ASSERT_TRUE(id);
  EXPECT_EQ(id.value(), "ic-705");
  EXPECT_EQ(s.radios[0].name, "IC-705");
  RadioConfig again = r;
  again.name = "!!";
  // "!!" has no ASCII letters or digits, so radios also get the "hotspot" fallback, not a
  // radio-specific one.
  EXPECT_EQ(upsert_radio(s, again).value(), "hotspot");  // the fallback slug, for radios too
  RadioConfig bad = r;
  bad.source = RadioSourceConfig::omnirig(3);
  auto refused = upsert_radio(s, bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kOmnirigRigMessage);
  EXPECT_EQ(s.radios.size(), 2u);
}

}  // namespace
}  // namespace harnwick
