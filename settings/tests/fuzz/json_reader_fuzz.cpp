// Fuzz target for the JSON reading of settings.json, the update file and the page's command
// arguments. Besides "never crash", it checks that settings read from any text are written and
// read back to an equal record, and that a hotspot or radio decoded from a parsed value agrees
// with the same record read from text (same record, or the same first fault).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_reader.h"
#include "common/json_value.h"
#include "settings/manifest.h"
#include "settings/records.h"
#include "settings/settings_reader.h"
#include "settings/settings_writer.h"

namespace {

using namespace harnwick;

std::string without_position(const std::string& error) {
  std::size_t at = error.rfind(" at line ");
  return at == std::string::npos ? error : error.substr(0, at);
}

// True when some object of the text repeats a key (the value's parser merged it away).
bool repeats_a_key(JsonCursor& c) {
  switch (c.peek_kind()) {
    case JsonCursor::Kind::Array:
      if (!c.begin_list()) return false;
      for (;;) {
        JsonCursor::Step step = c.next_element();
        if (step != JsonCursor::Step::Item) return false;
        if (repeats_a_key(c)) return true;
      }
    case JsonCursor::Kind::Object: {
      if (c.begin_record("map") != JsonCursor::Form::Object) return false;
      std::vector<std::string> keys;
      std::string key;
      for (;;) {
        JsonCursor::Step step = c.next_key(key);
        if (step != JsonCursor::Step::Item) return false;
        for (const std::string& k : keys) {
          if (k == key) return true;
        }
        keys.push_back(key);
        if (repeats_a_key(c)) return true;
      }
    }
    case JsonCursor::Kind::Fault:
      return false;
    default:
      c.skip_value();
      return false;
  }
}

// Without repeated keys, the text path and the value path differ only in the nesting budget
// (counted from the argument for a value, from settings.json for text) and in the fault for an
// array longer than its record.
bool comparable(const std::string& text_error) {
  return text_error.find("recursion limit exceeded") == std::string::npos &&
         text_error.find("trailing characters") == std::string::npos;
}

template <class R>
void compare_paths(std::string_view text, const JsonValue& value, const char* list_key,
                   const std::vector<R>& (*list)(const Settings&)) {
  Result<R> decoded = R::from_value(value);
  std::string wrapped = std::string("{\"") + list_key + "\":[" + std::string(text) + "]}";
  Result<Settings> read = read_settings_json(wrapped);
  if (read.ok()) {
    if (!decoded.ok() || list(read.value()).size() != 1 || !(list(read.value())[0] == decoded.value())) __builtin_trap();
    return;
  }
  std::string text_error = without_position(read.error());
  if (!comparable(text_error)) return;
  if (decoded.ok() || decoded.error() != text_error) __builtin_trap();
}

const std::vector<HotspotConfig>& hotspot_list(const Settings& s) { return s.hotspots; }
const std::vector<RadioConfig>& radio_list(const Settings& s) { return s.radios; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harnwick;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  Result<Settings> settings = read_settings_json(text);
  if (settings.ok()) {
    Result<Settings> again = read_settings_json(settings_json_text(settings.value()));
    if (!again.ok() || !(again.value() == settings.value())) __builtin_trap();
  } else if (settings.error().find(" at line ") == std::string::npos) {
    __builtin_trap();
  }

  (void)parse_manifest(text);

  Result<JsonValue> value = JsonValue::parse(text);
  if (value.ok()) {
    const JsonValue& v = value.value();
    JsonCursor keys(text);
    if (!repeats_a_key(keys)) {
      compare_paths<HotspotConfig>(text, v, "hotspots", hotspot_list);
      compare_paths<RadioConfig>(text, v, "radios", radio_list);
    }
    // The page sends a record as a member of the arguments object.
    if (const JsonValue* hotspot = v.find("hotspot")) (void)HotspotConfig::from_value(*hotspot);
    if (const JsonValue* radio = v.find("radio")) (void)RadioConfig::from_value(*radio);
  }
  return 0;
}
