// The arguments of the page's event call: owned by the caller (the web view never sinks a
// floating value, so one would be kept for ever, payload and all, for each event), and carrying
// the name and the record's text unchanged.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "shell-gtk/page_event.h"

namespace harnwick {
namespace {

std::string entry(GVariant* dict, const char* key) {
  GVariant* value = g_variant_lookup_value(dict, key, G_VARIANT_TYPE_STRING);
  if (!value) return "<missing>";
  std::string text = g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  return text;
}

TEST(PageEventArguments, OwnedByTheCallerAndCarryNameAndRecordUnchanged) {
  const std::string payloads[] = {
      R"({"id":"dmr","name":"Pi \"north\""})",
      "{\"text\":\"line one\\nline two\"}",
      R"({"call":"</script><script>alert(1)</script>"})",
      "{\"name\":\"Z\xC3\xBCrich \xE2\x80\x94 \xF0\x9F\x93\xA1\"}",
      "",
  };
  for (const auto& payload : payloads) {
    GVariant* args = page_event_arguments("hotspot-update", payload);
    ASSERT_NE(args, nullptr);
    EXPECT_FALSE(g_variant_is_floating(args)) << payload;
    EXPECT_TRUE(g_variant_is_of_type(args, G_VARIANT_TYPE("a{sv}")));
    EXPECT_EQ(entry(args, "name"), "hotspot-update");
    EXPECT_EQ(entry(args, "payload"), payload);
    g_variant_unref(args);
  }
}

}  // namespace
}  // namespace harnwick
