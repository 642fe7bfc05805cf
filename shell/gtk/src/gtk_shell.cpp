#include "shell-gtk/gtk_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/json_value.h"
#include "common/text.h"
#include "shell-gtk/gl_renderer.h"
#include "shell-gtk/page_event.h"
#include "shell-gtk/single_instance.h"
#include "shell-gtk/stop_signal_watch.h"
#include "shell/event_drain.h"
#include "shell/restart_limit.h"
#include "shell/task_pool.h"

namespace harnwick {

bool is_page_uri(std::string_view uri) {
  if (uri.substr(0, kPageOrigin.size()) != kPageOrigin) return false;
  const auto rest = uri.substr(kPageOrigin.size());
  return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

namespace {

constexpr const char* kBridgeHandler = "harnwick";

// The web view as the UI thread knows it; none once the window has gone. Touched on the UI
// thread only; other threads only hold references to the slot.
struct ViewSlot {
  WebKitWebView* view = nullptr;
};

bool shows_page(const ViewSlot& slot) {
  if (!slot.view) return false;
  const char* uri = webkit_web_view_get_uri(slot.view);
  return uri && is_page_uri(uri);
}

// Events: they wait in a bounded line (the newest per event name and item, see PendingEvents)
// and go to the page on the UI thread, one batch at a time: an idle source takes what waits and
// hands each event to the page, and the page's answer to the batch's last one schedules the next
// batch (see EventDrain). So at most one idle source is scheduled, and a flood never piles up
// work on the UI thread or in the web view; the caller never waits. When the web process dies,
// page_gone() lets the drain go on without the answers it owed.
class IdleEventSink final : public EventSink {
 public:
  explicit IdleEventSink(std::shared_ptr<ViewSlot> slot) : drain_(std::make_shared<Drain>(std::move(slot))) {}

  void emit(std::string_view event, std::string_view item, std::string payload_json) override {
    if (drain_->events.push(event, item, std::move(payload_json))) schedule(drain_);
  }

  // The web process has gone with the page: the answers of the batch it had never come. UI
  // thread only.
  void page_gone() {
    if (drain_->events.reset()) schedule(drain_);
  }

 private:
  struct Drain {
    explicit Drain(std::shared_ptr<ViewSlot> s) : slot(std::move(s)) {}
    std::shared_ptr<ViewSlot> slot;
    EventDrain events;
  };
  using DrainRef = std::shared_ptr<Drain>;
  // One event's call to the page: the drain and the batch it belongs to.
  struct Call {
    DrainRef drain;
    EventDrain::Turn turn;
  };

  static void schedule(const DrainRef& drain) {
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &IdleEventSink::deliver, new DrainRef(drain),
                    [](gpointer p) { delete static_cast<DrainRef*>(p); });
  }

  static gboolean deliver(gpointer data) {
    const DrainRef& drain = *static_cast<DrainRef*>(data);
    std::vector<PendingEvent> batch = drain->events.take();
    if (batch.empty()) return G_SOURCE_REMOVE;  // the drain ends; the next event starts another
    if (!shows_page(*drain->slot)) return G_SOURCE_CONTINUE;  // no page to take them: dropped
    const EventDrain::Turn turn = drain->events.sent(batch.size());
    for (const PendingEvent& e : batch) {
      // Name and payload go in as arguments, never into the script text.
      GVariant* args = page_event_arguments(e.name, e.payload);
      webkit_web_view_call_async_javascript_function(
          drain->slot->view, "if (window.__harnwick) window.__harnwick.__emit(name, payload);", -1, args, nullptr,
          nullptr, nullptr, &IdleEventSink::delivered, new Call{drain, turn});
      g_variant_unref(args);
    }
    return G_SOURCE_REMOVE;  // the page's answer to the last event schedules the next batch
  }

  static void delivered(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    GError* error = nullptr;  // a failed delivery is dropped: the page's next full state makes it good
    if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
      g_object_unref(value);
    g_clear_error(&error);
    if (call->drain->events.answered(call->turn)) schedule(call->drain);
  }

  DrainRef drain_;
};

// One answer to the page, carried to the UI thread.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  CallOutcome outcome;
};

gboolean answer_page(gpointer data) {
  auto* p = static_cast<PendingReply*>(data);
  if (p->outcome.ok) {
    JSCValue* value = jsc_value_new_string(p->context, p->outcome.text.c_str());
    webkit_script_message_reply_return_value(p->reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(p->reply, p->outcome.text.c_str());
  }
  return G_SOURCE_REMOVE;
}

void free_pending_reply(gpointer data) {
  auto* p = static_cast<PendingReply*>(data);
  webkit_script_message_reply_unref(p->reply);
  g_object_unref(p->context);
  delete p;
}

// A reply channel whose answer goes back to the page's promise on the UI thread.
Reply page_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  struct Target {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
  };
  auto target = std::make_shared<Target>(Target{reply, context});
  return Reply([target](CallOutcome outcome) {
    auto* p = new PendingReply{target->reply, target->context, std::move(outcome)};
    g_idle_add_full(G_PRIORITY_DEFAULT, answer_page, p, free_pending_reply);
  });
}

// Everything the running shell holds; lives on run_shell's stack for the whole run.
struct Shell {
  const ShellConfig* config = nullptr;
  ShellHooks hooks;
  std::shared_ptr<ViewSlot> slot = std::make_shared<ViewSlot>();
  std::shared_ptr<ThreadPool> commands;
  std::shared_ptr<ThreadPool> blocking;
  std::shared_ptr<StateRegistry> states = std::make_shared<StateRegistry>();
  ShellServices services;
  Dispatcher dispatch;
  std::shared_ptr<IdleEventSink> events;
  GtkWidget* window = nullptr;
  bool exit_requested = false;
  bool closing = false;  // a stop signal came or the window is being closed
  std::string start_uri;  // the page as the window first loads it, and loads it again
  RestartLimit reloads{3, std::chrono::minutes(1)};  // as the stopped sentence says
  std::string stopped_text;  // set once the page is no longer loaded again
  guint show_stopped_source = 0;
};

void reply_error_now(WebKitScriptMessageReply* reply, const std::string& text) {
  webkit_script_message_reply_return_error_message(reply, text.c_str());
}

gboolean on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                         gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  // The bridge answers only the program's own page.
  if (!shows_page(*shell->slot)) {
    reply_error_now(reply, "This page may not call the program.");
    return TRUE;
  }
  std::string text;
  if (jsc_value_is_string(message)) {
    char* s = jsc_value_to_string(message);
    text = s ? s : "";
    g_free(s);
  }
  auto parsed = JsonValue::parse(text);
  const JsonValue* cmd = parsed ? parsed.value().find("cmd") : nullptr;
  if (!cmd || cmd->kind() != JsonValue::Kind::String) {
    reply_error_now(reply, "The page sent a command the program cannot read.");
    return TRUE;
  }
  std::string name = cmd->as_string();
  const JsonValue* args = parsed.value().find("args");
  CallArgs call_args = args ? CallArgs::json(*args) : CallArgs::none();

  Reply answer = page_reply(reply, jsc_value_get_context(message));
  const bool handled = shell->dispatch && shell->dispatch(PageCall{name, std::move(call_args), answer});
  if (!handled) answer.reject(command_not_found_text(name));
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && is_page_uri(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);  // links, dropped files: the page stays
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Gives a stored file's response the page's content policy as its header (none when empty), so
// the web view refuses whatever the page itself does not use: markup that carries script, other
// hosts.
void set_content_policy(WebKitURISchemeResponse* response, const std::string& policy) {
  if (policy.empty()) return;
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
}

// The web process goes with its view, before the program exits, rather than once it notices
// that we have gone. (The network process, shared by every context, ends only after us: it
// writes the page's local storage out first.)
void on_view_destroy(GtkWidget* view, gpointer) { webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view)); }

// Why the web process ended, as the window's sentence gives it.
const char* termination_reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "it used more memory than allowed";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "the program ended it";
  }
  return "it stopped";
}

// Puts the sentence in the window in place of the web view, which goes with its page: nothing
// is loaded into the window again. Runs from the main loop, not inside the view's own signal.
gboolean show_stopped(gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  shell->show_stopped_source = 0;
  if (!shell->window || !shell->slot->view) return G_SOURCE_REMOVE;
  GtkWidget* view = GTK_WIDGET(shell->slot->view);
  shell->slot->view = nullptr;  // events and page messages find no page from now on
  gtk_widget_destroy(view);
  GtkWidget* label = gtk_label_new(shell->stopped_text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_widget_set_halign(label, GTK_ALIGN_CENTER);
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, pango_attr_scale_new(PANGO_SCALE_LARGE));
  gtk_label_set_attributes(GTK_LABEL(label), attrs);
  pango_attr_list_unref(attrs);
  gtk_container_set_border_width(GTK_CONTAINER(shell->window), 24);
  gtk_container_add(GTK_CONTAINER(shell->window), label);
  gtk_widget_show(label);
  return G_SOURCE_REMOVE;
}

// The web process died (killed for memory, crashed): the view would show its last frame for ever
// and take no more events. The page is loaded again, as at start-up, so a new web process starts
// and the page asks for the whole state itself; after three deaths within a minute the window
// says so instead. A termination the program asked for (at exit) is left alone.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  shell->events->page_gone();
  if (shell->exit_requested || !shell->stopped_text.empty()) return;
  if (shell->reloads.may_reload(RestartLimit::Clock::now())) {
    webkit_web_view_load_uri(view, shell->start_uri.c_str());
    return;
  }
  shell->stopped_text = "The dashboard's page stopped three times in a minute (" +
                        std::string(termination_reason_text(reason)) + "), so " + shell->config->title +
                        " stopped reloading it. Close " + shell->config->title + " and start it again.";
  shell->show_stopped_source = g_idle_add(show_stopped, shell);
}

void serve_page(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string path = raw_path ? raw_path : "";
  if (path.empty() || path == "/") path = shell->config->start_path;
  const PageAsset* asset = (uri && is_page_uri(uri)) ? find_page_asset(shell->config->page, path) : nullptr;
  std::optional<std::string> body = asset ? unpack_page_asset(*asset) : std::nullopt;
  if (!body) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not part of the page", path.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const gsize length = body->size();
  auto* owned = new std::string(std::move(*body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  set_content_policy(response, shell->config->content_policy);  // first: it replaces all headers
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  const std::string type(content_type_for(path));
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

GList* icon_list(const ShellConfig& config) {
  GList* icons = nullptr;
  for (auto png : config.icons) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) continue;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) icons = g_list_append(icons, g_object_ref(pixbuf));
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
  }
  return icons;
}

bool accelerate(const ShellConfig& config) {
  switch (config.acceleration) {
    case Acceleration::Always:
      return true;
    case Acceleration::Never:
      return false;
    case Acceleration::Auto:
      break;
  }
  // Asked of a window of its own that is never shown: a GL context made on the main window would
  // make GDK paint that window through GL.
  GtkWidget* probe = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_widget_realize(probe);
  auto renderer = gl_renderer_for(probe);
  gtk_widget_destroy(probe);
  return renderer && !is_software_renderer(*renderer);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  shell->closing = true;
  if (!shell->exit_requested) {
    shell->exit_requested = true;
    if (shell->hooks.on_run_event) shell->hooks.on_run_event(shell->services, RunEvent::ExitRequested);
  }
  return FALSE;  // never vetoed: the window closes
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  shell->slot->view = nullptr;
  shell->window = nullptr;
  gtk_main_quit();
}

// The identifier's folder under one of the user's base folders (data, cache).
std::string user_folder(const char* base, const std::string& identifier) {
  gchar* path = g_build_filename(base ? base : ".", identifier.c_str(), nullptr);
  std::string out = path;
  g_free(path);
  return out;
}

int fatal(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  return kFatalStatus;
}

}  // namespace

int run_shell(const ShellConfig& config, ShellHooks hooks) {
  const std::string program = ascii_lowercase(config.title);
  g_set_prgname(program.c_str());  // the window's class, as the desktop file names it
  const bool display = gtk_init_check(nullptr, nullptr);
  // Before anything reads the settings: a second program for them would overwrite the first one's
  // saves with its own older copy.
  std::optional<SingleInstance> instance;
  if (!config.instance_file.empty()) {
    instance.emplace(config.identifier, config.title, config.instance_file, display);
    if (instance->verdict() == SingleInstance::Verdict::presented) return 0;
    if (instance->verdict() == SingleInstance::Verdict::refused) {
      say_already_running(config.title, display);
      return 0;
    }
  }
  if (!display) return fatal("error while building " + config.title + ": no display could be opened");
  Shell shell;
  if (instance) {
    instance->on_present([&shell](const std::string& startup_id) {
      // A closing window is not shown again: the later start then waits for this program's end.
      if (!shell.window || shell.closing) return false;
      if (!startup_id.empty()) gtk_window_set_startup_id(GTK_WINDOW(shell.window), startup_id.c_str());
      gtk_window_present(GTK_WINDOW(shell.window));
      return true;
    });
  }
  shell.config = &config;
  shell.hooks = std::move(hooks);
  // A stop signal closes the window, so the program ends as when the user closes it.
  StopSignalWatch stop_signals([&shell] {
    shell.closing = true;
    if (shell.window) gtk_window_close(GTK_WINDOW(shell.window));
  });
  const auto cores = std::max(2u, std::thread::hardware_concurrency());
  shell.commands = std::make_shared<ThreadPool>(cores, ThreadPool::Growth::Fixed);
  shell.blocking = std::make_shared<ThreadPool>(0, ThreadPool::Growth::Grows);
  shell.events = std::make_shared<IdleEventSink>(shell.slot);
  shell.services = ShellServices{AppHandle(shell.events, shell.states), shell.states, shell.commands, shell.blocking,
                                 instance ? instance->notice() : std::nullopt};
  if (shell.hooks.make_dispatcher) shell.dispatch = shell.hooks.make_dispatcher(shell.services);

  // The web view's own data (local storage above all) lasts from run to run in a folder named by
  // the identifier.
  const std::string data_dir = user_folder(g_get_user_data_dir(), config.identifier);
  const std::string cache_dir = user_folder(g_get_user_cache_dir(), config.identifier);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_page, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* bridge =
      webkit_user_script_new(config.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);
  g_signal_connect(content, "script-message-with-reply-received::harnwick", G_CALLBACK(on_page_message), &shell);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, nullptr)) {
    g_object_unref(content);
    g_object_unref(context);
    return fatal("error while building " + config.title + ": the command bridge could not be registered");
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  shell.window = window;
  gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (GList* icons = icon_list(config)) {
    gtk_window_set_icon_list(GTK_WINDOW(window), icons);
    g_list_free_full(icons, g_object_unref);
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  const bool accelerated = accelerate(config);
  webkit_settings_set_hardware_acceleration_policy(
      settings, accelerated ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroy), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &shell);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  shell.slot->view = view;
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), &shell);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &shell);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));

  if (shell.hooks.setup) {
    auto ready = shell.hooks.setup(shell.services);
    if (!ready) {
      g_signal_handlers_disconnect_by_data(window, &shell);
      shell.slot->view = nullptr;
      gtk_widget_destroy(window);
      shell.commands->shutdown();
      shell.blocking->shutdown();
      return fatal(config.title + " could not start: " + ready.error());
    }
  }
  if (shell.hooks.on_run_event) shell.hooks.on_run_event(shell.services, RunEvent::Ready);
  if (shell.hooks.on_web_view) shell.hooks.on_web_view(view);

  // Drawn without a GPU, the page leaves out its costly effects (blurs, glows); it cannot tell by
  // itself, since the web view's WebGL names no software renderer.
  shell.start_uri = std::string(kPageOrigin) + config.start_path + (accelerated ? "" : "?effects=reduced");
  webkit_web_view_load_uri(view, shell.start_uri.c_str());
  gtk_main();

  if (shell.show_stopped_source) g_source_remove(shell.show_stopped_source);
  if (shell.window) gtk_widget_destroy(shell.window);
  // A start from now on takes the name and waits for the locks, which go with this process: the
  // window it shows is then its own, not this closing one.
  if (instance) instance->release_bus_name();
  if (shell.hooks.on_run_event) shell.hooks.on_run_event(shell.services, RunEvent::Exit);
  shell.commands->shutdown();
  shell.blocking->shutdown();
  return 0;
}

}  // namespace harnwick
