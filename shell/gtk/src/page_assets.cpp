/*
 * Finds packed page assets by path, Brotli-decompresses them only when the result has the expected
 * length and digest, and picks a content type from a path's extension.
 */
#include "shell-gtk/page_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace harnwick {

// The first asset whose path matches exactly wins, so a later duplicate is never found; nullptr
// when none matches.
const PageAsset* find_page_asset(std::span<const PageAsset> assets, std::string_view path) {
  for (const auto& a : assets) {
    if (a.path == path) return &a;
  }
  return nullptr;
}

std::uint64_t body_digest(std::string_view body) {
  std::uint64_t h = 14695981039346656037ull;
  // Each byte is xored into the hash, which is then multiplied by the constant and wraps modulo
  // 2^64; an empty body returns the start value.
  for (unsigned char c : body) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::optional<std::string> unpack_page_asset(const PageAsset& asset) {
  // One byte of room beyond the expected length, so a longer body is caught.
  std::string out(asset.size + 1, '\0');
  std::size_t size = out.size();
  // size goes in as the buffer's capacity and comes back as the bytes written, so any body longer
  // than asset.size fails here.
  if (BrotliDecoderDecompress(asset.packed.size(), reinterpret_cast<const uint8_t*>(asset.packed.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      size != asset.size)
    return std::nullopt;
  out.resize(size);
  // A body of the right length but different bytes is refused too.
  if (body_digest(out) != asset.digest) return std::nullopt;
  return out;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot counts only after the last slash: "x/app.min.js" gives ".js", while "a.b/c" falls back;
  // matching is case-sensitive.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const auto ext = path.substr(dot);
    for (const auto& [e, type] : kTypes) {
      if (e == ext) return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace harnwick
