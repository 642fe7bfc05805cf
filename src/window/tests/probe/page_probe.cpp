#include "page_probe.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "common/json_writer.h"

namespace harnwick {

namespace {

constexpr const char* kLabelsRequest = "@labels";

struct Request {
  std::string id;
};

void answer(const std::string& id, const char* kind, const std::string& text) {
  std::string line = id + " " + kind + " ";
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void finished(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<Request*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    answer(request->id, "error", error ? error->message : "failed");
    g_clear_error(&error);
  } else {
    char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
    answer(request->id, "ok", json ? json : "null");
    g_free(json);
    g_object_unref(value);
  }
  delete request;
}

// The view the channel runs script in; none once the shell has destroyed it.
struct Target {
  WebKitWebView* view = nullptr;
};

void add_label_texts(GtkWidget* widget, gpointer data) {
  auto* out = static_cast<JsonWriter*>(data);
  if (!gtk_widget_get_mapped(widget)) return;
  if (GTK_IS_LABEL(widget)) out->string(gtk_label_get_text(GTK_LABEL(widget)));
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), add_label_texts, data);
}

// The texts of the labels shown in the program's windows, as a JSON array.
std::string shown_label_texts() {
  JsonWriter out;
  out.begin_array();
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) add_label_texts(GTK_WIDGET(w->data), &out);
  g_list_free(windows);
  out.end_array();
  return out.take();
}

gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data) {
  auto* target = static_cast<Target*>(data);
  if (condition & G_IO_IN) {
    gchar* line = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
    if (status == G_IO_STATUS_NORMAL && line) {
      std::string text(line, length);
      g_free(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      const auto space = text.find(' ');
      if (space != std::string::npos) {
        const std::string id = text.substr(0, space);
        const std::string body = text.substr(space + 1);
        if (body == kLabelsRequest) {
          answer(id, "ok", shown_label_texts());
        } else if (!target->view) {
          answer(id, "error", "the web view has gone");
        } else {
          webkit_web_view_call_async_javascript_function(target->view, body.c_str(), -1, nullptr, nullptr, nullptr,
                                                         nullptr, finished, new Request{id});
        }
      }
      return G_SOURCE_CONTINUE;
    }
    g_free(line);
    if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
  }
  return G_SOURCE_REMOVE;  // end of input: the program goes on without the channel
}

// Notes, in the page's `__harnwickProbe.firstStateAt`, the wall-clock time (ms since the Unix
// epoch) at which the page's first `get_state` call was answered, and in `policyReports` every
// refusal of the page's content policy (directive, blocked address, sample). Runs after the
// bridge, at document start, and only watches the calls the bridge posts.
constexpr const char* kTimingScript = R"JS((() => {
  if (window.top !== window) return;
  const marks = { firstStateAt: null, policyReports: [] };
  Object.defineProperty(window, "__harnwickProbe", { value: marks });
  document.addEventListener("securitypolicyviolation", (e) => {
    marks.policyReports.push({ directive: e.effectiveDirective, blocked: e.blockedURI, sample: e.sample });
  }, true);
  const handlers = window.webkit && window.webkit.messageHandlers;
  const port = handlers && handlers.harnwick;
  if (!port) return;
  const post = port.postMessage.bind(port);
  port.postMessage = (message) => {
    const reply = post(message);
    if (marks.firstStateAt === null && typeof message === "string" && message.startsWith('{"cmd":"get_state"')) {
      reply.then(() => {
        if (marks.firstStateAt === null) marks.firstStateAt = performance.timeOrigin + performance.now();
      }, () => {});
    }
    return reply;
  };
})();)JS";

}  // namespace

void attach_page_probe(WebKitWebView* view) {
  WebKitUserScript* timing = webkit_user_script_new(kTimingScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), timing);
  webkit_user_script_unref(timing);
  // Kept for the program's life: the watch may outlive the view.
  auto* target = new Target{view};
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&target->view));
  GIOChannel* channel = g_io_channel_unix_new(0);
  g_io_add_watch(channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, target);
  g_io_channel_unref(channel);
}

}  // namespace harnwick
