// Test-only: a control channel on standard input that runs script in the page and answers on
// standard output, so end-to-end tests can look into the real page of the real program.
//
// Each input line is "ID BODY": BODY is the body of an async JavaScript function run in the
// page's own world (it may await and return a JSON-able value). Each answer is one line:
// "ID ok JSON" or "ID error MESSAGE". Answers may come in any order.
#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace harnwick {

// Starts reading standard input on the UI thread's main loop. UI thread only.
void attach_page_probe(WebKitWebView* view);

}  // namespace harnwick
