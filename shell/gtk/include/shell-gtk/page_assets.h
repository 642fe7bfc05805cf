// The built page, stored inside the program: a table of paths and brotli-compressed bodies, and
// what the shell needs to serve one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace harnwick {

// One stored file: its path under the page's origin ("/index.html", "/assets/..."), its body
// compressed in the brotli format, the length of the unpacked body and its body_digest (the
// brotli format carries no check of its own).
struct PageAsset {
  std::string_view path;
  std::string_view packed;
  std::size_t size = 0;
  std::uint64_t digest = 0;
};

// The 64-bit FNV-1a digest of a body.
std::uint64_t body_digest(std::string_view body);

// Every file of the page build, sorted by path. Generated at build time; the build fails when a
// body does not unpack to the file's bytes.
std::span<const PageAsset> stored_page_assets();

// The entry with exactly that path in `assets`, or none.
const PageAsset* find_page_asset(std::span<const PageAsset> assets, std::string_view path);

// The unpacked body, or none when the packed body is damaged: it does not unpack, or unpacks to
// another length or digest.
std::optional<std::string> unpack_page_asset(const PageAsset& asset);

// The content type served for a path, by its extension: HTML, JavaScript (module scripts need
// it), CSS, WOFF2, WOFF, SVG, PNG, JSON, ICO, plain text; "application/octet-stream" otherwise.
std::string_view content_type_for(std::string_view path);

}  // namespace harnwick
