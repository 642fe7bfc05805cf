// Test-only: a control channel on standard input that runs script in the page and answers on
// standard output, so end-to-end tests can look into the real page of the real program.
//
// Each input line is "ID BODY": BODY is the body of an async JavaScript function run in the
// page's own world (it may await and return a JSON-able value). Each answer is one line:
// "ID ok JSON" or "ID error MESSAGE". Answers may come in any order. The BODY "@labels" is not
// script: it answers with the texts of the labels shown in the program's windows (a JSON array),
// which is what the window shows when it holds no web view.
//
// The page also gets `window.__harnwickProbe.firstStateAt`: the wall-clock time (ms since the
// Unix epoch) at which its first `get_state` was answered, null until then (scripts/bench-window);
// and `window.__harnwickProbe.policyReports`: every `securitypolicyviolation` event since the
// document started, as {directive, blocked, sample}.
#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace harnwick {

// Adds the timing script and starts reading standard input on the UI thread's main loop.
// Call before the page loads. UI thread only.
void attach_page_probe(WebKitWebView* view);

}  // namespace harnwick
