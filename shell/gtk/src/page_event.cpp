/*
 * Packs an event name and its JSON payload into an a{sv} dictionary under "name" and "payload".
 */
#include "shell-gtk/page_event.h"

#include <glib.h>

namespace harnwick {

GVariant* page_event_arguments(const std::string& event, const std::string& payload_json) {
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "name", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
  // The caller owns the returned reference.
  return g_variant_ref_sink(g_variant_builder_end(&args));
}

}  // namespace harnwick
