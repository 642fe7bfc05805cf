// The arguments of the call that hands an event to the page: the event's name and its record's
// JSON text, passed as arguments of the page's function (never spliced into script text).
//
// Thread-safety: a pure function; any thread.
#pragma once

#include <string>

typedef struct _GVariant GVariant;

namespace harnwick {

// The dictionary {"name": event, "payload": payload_json} as a reference the caller owns and
// must unref. Never floating: the web view takes its arguments without sinking them, so a
// floating value handed to it would never be freed.
GVariant* page_event_arguments(const std::string& event, const std::string& payload_json);

}  // namespace harnwick
