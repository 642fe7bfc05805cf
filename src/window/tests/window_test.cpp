// The program's compiled-in configuration: the stored page comes back whole and names only
// files it holds, each served with a type the web view accepts for it.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "window/embedded.h"
#include "window/run.h"

namespace harnwick {
namespace {

TEST(StoredPage, EveryBodyUnpacksAndTheIndexNamesOnlyStoredFiles) {
  const auto assets = stored_page_assets();
  ASSERT_FALSE(assets.empty());
  std::set<std::string> paths;
  for (const auto& a : assets) {
    EXPECT_TRUE(paths.insert(std::string(a.path)).second) << "twice: " << a.path;
    auto body = unpack_page_asset(a);
    ASSERT_TRUE(body) << a.path;
    EXPECT_EQ(body->size(), a.size) << a.path;
    EXPECT_NE(content_type_for(a.path), "application/octet-stream") << a.path;
  }
  const PageAsset* index = find_page_asset(assets, "/index.html");
  ASSERT_NE(index, nullptr);
  const std::string html = *unpack_page_asset(*index);
  EXPECT_NE(html.find("<div id=\"root\"></div>"), std::string::npos);

  // The script and the stylesheet the index loads by absolute path, and the fonts the stylesheet
  // loads, are all stored.
  std::set<std::string> referenced;
  const std::regex asset_ref(R"re((?:src|href)="(/assets/[^"]+)")re");
  for (std::sregex_iterator it(html.begin(), html.end(), asset_ref), end; it != end; ++it) referenced.insert((*it)[1]);
  ASSERT_EQ(referenced.size(), 2u) << html;
  for (const auto& a : assets) {
    if (content_type_for(a.path).starts_with("text/css")) {
      const std::string css = *unpack_page_asset(a);
      const std::regex font_ref(R"re(url\((/assets/[^)]+\.woff2?)\))re");
      for (std::sregex_iterator it(css.begin(), css.end(), font_ref), end; it != end; ++it) referenced.insert((*it)[1]);
    }
  }
  EXPECT_GT(referenced.size(), 2u) << "the stylesheet names no font";
  for (const auto& r : referenced) EXPECT_TRUE(paths.count(r)) << r << " is named but not stored";
}

TEST(StoredPage, ADamagedBodyDoesNotUnpack) {
  const PageAsset* index = find_page_asset(stored_page_assets(), "/index.html");
  ASSERT_NE(index, nullptr);
  std::string damaged(index->packed);
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5a);
  // A changed byte may still unpack in the brotli format: the digest catches it.
  EXPECT_FALSE(unpack_page_asset(PageAsset{index->path, damaged, index->size, index->digest}));
  EXPECT_FALSE(unpack_page_asset(PageAsset{index->path, index->packed, index->size + 1, index->digest})) << "a wrong length is caught";
  EXPECT_FALSE(unpack_page_asset(PageAsset{index->path, index->packed.substr(0, index->packed.size() / 2), index->size, index->digest}));
}

TEST(ShellConfiguration, WindowPageAndIcons) {
  const ShellConfig config = shell_config();
  EXPECT_EQ(config.title, "Harnwick");
  EXPECT_EQ(config.identifier, "com.zav.harnwick");
  EXPECT_EQ(config.width, 1180);
  EXPECT_EQ(config.height, 780);
  EXPECT_EQ(config.min_width, 760);
  EXPECT_EQ(config.min_height, 520);
  EXPECT_NE(find_page_asset(config.page, config.start_path), nullptr);
  EXPECT_NE(config.bridge_script.find("__harnwick"), std::string::npos);
  // Sent as a header line: the policy file's own line end is not part of it.
  EXPECT_NE(config.content_policy.find("default-src"), std::string::npos) << config.content_policy;
  EXPECT_EQ(config.content_policy.find_first_of("\r\n"), std::string::npos) << config.content_policy;
  ASSERT_EQ(config.icons.size(), 7u);
  for (auto png : config.icons) EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
}  // namespace harnwick
