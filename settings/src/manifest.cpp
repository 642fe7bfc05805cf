/*
 * Reads the update manifest with the shared record reader. Each field accepts several key names
 * and may be null, and the text must hold that one record and nothing else.
 */
#include "settings/manifest.h"

#include "record_reading.h"

namespace harnwick {

using namespace record_reading;

namespace {

// Every field may be missing from the object form; the array form needs all five.
const std::array<TextField<Manifest>, 5> kManifestFields{{
    {{"version", "latest", "build"}, false, false, [](JsonCursor& c, Manifest& r) { return read_optional_string(c, r.version); }},
    {{"page"}, false, false, [](JsonCursor& c, Manifest& r) { return read_optional_string(c, r.page); }},
    {{"download", "downloadUrl", "download_url"}, false, false, [](JsonCursor& c, Manifest& r) { return read_optional_string(c, r.download); }},
    {{"url"}, false, false, [](JsonCursor& c, Manifest& r) { return read_optional_string(c, r.url); }},
    {{"notes", "changelog"}, false, false, [](JsonCursor& c, Manifest& r) { return read_optional_string(c, r.notes); }},
}};

}  // namespace

Result<Manifest> parse_manifest(std::string_view text) {
  JsonCursor c(text);
  Manifest out;
  // read_record fills out from either the object form or the array form. finish then rejects
  // anything left after the record other than white space, and either fault returns the cursor's
  // message with its position.
  if (!read_record(c, "struct Manifest", "struct Manifest with 5 elements", kManifestFields, out) || !c.finish()) {
    return Error{c.error().text()};
  }
  return out;
}

}  // namespace harnwick
