/*
 * Reads the switch that turns skips for missing programs into failures, and builds the message
 * both cases print.
 */
#include "missing_tool.h"

#include <cstdlib>

namespace harnwick {

bool tools_required() {
  const char* v = std::getenv("HARNWICK_REQUIRE_TOOLS");
  // Unset, empty and "0" leave skipping on; any other value, even "false", turns failures on.
  return v != nullptr && *v != '\0' && std::string_view(v) != "0";
}

std::string missing_tool_text(std::string_view tool, std::string_view detail) {
  std::string text = "missing tool: ";
  text += tool;
  if (!detail.empty()) {
    text += ": ";
    text += detail;
  }
  return text;
}

}  // namespace harnwick
