/*
 * A JSON object with two-space indents and no trailing newline: demo false, hotspot and radio
 * lists empty, every other key null.
 */
#include "first_start_text.h"

namespace harnwick {

const char* const kFirstStartText =
    "{\n"
    "  \"keyPath\": null,\n"
    "  \"demo\": false,\n"
    "  \"hotspots\": [],\n"
    "  \"radios\": [],\n"
    "  \"qrz\": null,\n"
    "  \"udp\": null,\n"
    "  \"meshcore\": null,\n"
    "  \"ftm400\": null,\n"
    "  \"callsign\": null\n"
    "}";

}  // namespace harnwick
