/*
 * Fetches the update file through an HttpGet, reads it either as a JSON manifest or as a bare
 * version string, and turns it into an UpdateInfo that compares the published version with the
 * running one. check_for_update runs the steps in order: fetch, trim, parse, then compare with
 * is_newer_version, which splits both strings with version_numbers. write_update_info and
 * update_info_json write the result as a JSON object.
 */
#include "hotspot-link/online/update_check.h"

#include "common/json_writer.h"
#include "common/text.h"
#include "hotspot-link/online/allowed_url.h"
#include "settings/manifest.h"

namespace harnwick {
namespace {

// A body that is only the version: shorter than this, starting with a digit or "v".
constexpr std::size_t kMaxPlainVersion = 32;

// A leading '{' commits to JSON, so a broken manifest reports the parser's error instead of
// falling back to the plain form. Any other body counts only if it is non-empty, shorter than 32
// characters and starts with a digit or a lowercase 'v', so 'V1.0' is rejected here.
Result<Manifest> read_update_file(std::string_view body) {
  if (body.starts_with('{')) {
    Result<Manifest> m = parse_manifest(body);
    if (!m) return Error{"The update file is not readable: " + m.error()};
    return m;
  }
  if (!body.empty() && body.size() < kMaxPlainVersion && (is_ascii_digit(body[0]) || body[0] == 'v')) {
    Manifest m;
    m.version = std::string(body);
    return m;
  }
  return Error{"The update file is not readable"};
}

}  // namespace

std::string update_file_address() {
  std::string address = "https://";
  address.append(kVendorDomain).append(kUpdateFilePath);
  return address;
}

Result<UpdateInfo> check_for_update(const HttpGet& fetcher, std::string_view address,
                                    std::string_view current) {
  Result<std::string> body = fetcher.get(address);
  if (!body) return Error{body.error()};
  // Trimming first lets a plain body such as '1.4.2' followed by a newline pass the length and
  // first-character checks.
  Result<Manifest> read = read_update_file(trim(body.value()));
  if (!read) return Error{read.error()};
  const Manifest& m = read.value();
  if (!m.version || is_blank(*m.version)) return Error{"The update file has no version number"};

  UpdateInfo info;
  info.current = std::string(current);
  info.latest = std::string(trim(*m.version));
  info.available = is_newer_version(info.latest, current);
  // Links are tried in the fixed order page, download, url. The first one that is present and
  // accepted by is_allowed_url wins; if none qualifies, info.url is left unset.
  for (const auto* link : {&m.page, &m.download, &m.url}) {
    if (*link && is_allowed_url(**link)) {
      info.url = **link;
      break;
    }
  }
  if (m.notes && !is_blank(*m.notes)) info.notes = std::string(trim(*m.notes));
  return info;
}

// Strips any run of leading 'v' or 'V', then splits at each '.', '-' or '+'. A piece that is
// empty, holds a non-digit or fails parse_u64 becomes 0, so 'v1.2.3-beta' gives [1, 2, 3, 0] and
// an empty string gives [0].
std::vector<std::uint64_t> version_numbers(std::string_view version) {
  std::string_view v = trim(version);
  while (!v.empty() && (v[0] == 'v' || v[0] == 'V')) v.remove_prefix(1);
  std::vector<std::uint64_t> numbers;
  for (;;) {
    std::size_t cut = v.find_first_of(".-+");
    std::string_view piece = v.substr(0, cut);
    bool digits_only = !piece.empty();
    for (char c : piece) digits_only = digits_only && is_ascii_digit(c);
    std::optional<std::uint64_t> n = digits_only ? parse_u64(piece) : std::nullopt;
    numbers.push_back(n.value_or(0));
    if (cut == std::string_view::npos) break;
    v.remove_prefix(cut + 1);
  }
  return numbers;
}

// Compares numbers from left to right and pads the shorter list with zeros. '1.10' beats '1.9'
// because 10 > 9, while '1.2' and '1.2.0' are equal and so not newer.
bool is_newer_version(std::string_view candidate, std::string_view reference) {
  const auto a = version_numbers(candidate);
  const auto b = version_numbers(reference);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::uint64_t x = i < a.size() ? a[i] : 0;
    std::uint64_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

void write_update_info(JsonWriter& w, const UpdateInfo& info) {
  w.begin_object();
  w.key("current").string(info.current);
  w.key("latest").string(info.latest);
  w.key("available").boolean(info.available);
  w.key("url").optional_string(info.url);
  w.key("notes").optional_string(info.notes);
  w.end_object();
}

std::string update_info_json(const UpdateInfo& info) {
  JsonWriter w;
  write_update_info(w, info);
  return w.take();
}

}  // namespace harnwick
