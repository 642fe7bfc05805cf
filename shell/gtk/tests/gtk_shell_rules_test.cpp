// The shell's pure rules: which URIs are the page's own, the content type of each stored file,
// and which GL renderers are software.
#include <gtest/gtest.h>

#include "shell-gtk/gl_renderer.h"
#include "shell-gtk/gtk_shell.h"
#include "shell-gtk/page_assets.h"

namespace harnwick {
namespace {

TEST(PageOrigin, OnlyTheProgramsOwnOriginIsThePage) {
  struct Case {
    const char* uri;
    bool own;
  };
  const Case cases[] = {
      {"harnwick://app/index.html", true},
      {"harnwick://app", true},
      {"harnwick://app/", true},
      {"harnwick://app?x=1", true},
      {"harnwick://app#top", true},
      {"harnwick://app.example.com/", false},  // a host that only starts like ours
      {"harnwick://apps/", false},
      {"harnwick://app:80/", false},
      {"harnwick://other/index.html", false},
      {"https://app/index.html", false},
      {"file:///tmp/dropped.txt", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_page_uri(c.uri), c.own) << c.uri;
}

// Only the last path segment's extension counts: "/assets.d/noextension" has its dot in a folder
// name, so it falls back to application/octet-stream like "/README". Text types carry a utf-8
// charset, while fonts and images do not.
TEST(PageAssets, ContentTypeByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-C_gsvExK.js", "text/javascript; charset=utf-8"},
      {"/assets/index-CQbQWdfh.css", "text/css; charset=utf-8"},
      {"/assets/orbitron-latin-500-normal-DQ2gt4P1.woff2", "font/woff2"},
      {"/assets/orbitron-latin-500-normal-BCCupJ8c.woff", "font/woff"},
      {"/assets/flag.svg", "image/svg+xml"},
      {"/assets.d/noextension", "application/octet-stream"},  // the dot is in a folder name
      {"/README", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

// The lookup returns a pointer into the given table, so the test compares addresses. Matching is
// by the whole path, byte for byte: a different case, a trailing slash or an empty path finds
// nothing.
TEST(PageAssets, LookupIsByExactPath) {
  const PageAsset table[] = {{"/index.html", "x", 1, 0}, {"/assets/a.js", "y", 1, 0}};
  EXPECT_EQ(find_page_asset(table, "/assets/a.js"), &table[1]);
  EXPECT_EQ(find_page_asset(table, "/assets/A.js"), nullptr);
  EXPECT_EQ(find_page_asset(table, "/index.html/"), nullptr);
  EXPECT_EQ(find_page_asset(table, ""), nullptr);
}

// Matching ignores case ("SWRAST", "softpipe"). "LLVM" alone does not mark a renderer as software,
// as the Radeon string shows, and an empty name counts as hardware.
TEST(GlRenderer, SoftwareRasterisersAreTold) {
  EXPECT_TRUE(is_software_renderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(is_software_renderer("Software Rasterizer"));
  EXPECT_TRUE(is_software_renderer("Mesa X11 SWRAST"));
  EXPECT_TRUE(is_software_renderer("softpipe"));
  EXPECT_FALSE(is_software_renderer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
  EXPECT_FALSE(is_software_renderer("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"));
  EXPECT_FALSE(is_software_renderer(""));
}

}  // namespace
}  // namespace harnwick
