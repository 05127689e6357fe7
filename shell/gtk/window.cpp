// Web-view windows of the GTK backend: one GtkWindow holding one WebKitWebView.
#include <string>

#include "shell/bridge_script.hpp"
#include "shell/gtk/app_core.hpp"
#include "shell/gtk/find_bar.hpp"
#include "shell/gtk/focus_cycle.hpp"
#include "shell/gtk/page_permissions.hpp"
#include "shell/gtk/remembered_window.hpp"
#include "shell/gtk/renderer.hpp"
#include "shell/gtk/schemes.hpp"
#include "shell/gtk/window_background.hpp"
#include "shell/gtk/window_icon.hpp"
#include "shell/gtk/window_core.hpp"
#include "shell/gtk/window_keys.hpp"

namespace velomir::shell {

using detail::AppCore;
using detail::WindowCore;

namespace {

constexpr std::string_view kLoopEnded = "runtime error: failed to send message to the webview";
constexpr int kMaxRecoveriesPerMinute = 3;

// Hands a new-window request (target "_blank", window.open, modified clicks) to the
// system's default handler when it is a web, mail or phone address; no second in-app
// window is ever created.
void hand_off_new_window(AppCore& app, const char* uri) {
  if (!uri || !app.opener) return;
  Result<url::Url> parsed = url::parse(uri);
  if (!parsed) return;
  const std::string& scheme = parsed->scheme;
  if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel") {
    (void)app.opener->open_url(parsed->href());
  }
}

// WebKitGTK asks about navigations of every frame and doesn't say which frame a
// navigation targets; only the response tells whether it is the main frame's document.
// So navigations that a script started on its own (no user gesture) over http(s) GET,
// which is how frames load, are judged when their response arrives; everything else
// is judged before the request is sent.
bool judge_at_response(WebKitNavigationAction* action, const char* uri) {
  if (webkit_navigation_action_is_user_gesture(action)) return false;
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD) {
    return false;
  }
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* method = webkit_uri_request_get_http_method(request);
  if (method && g_strcmp0(method, "GET") != 0) return false;
  return g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://");
}

// A link clicked with Ctrl or Shift held, or with the middle button, asks for a new
// window, like target "_blank".
bool asks_for_new_window(WebKitNavigationAction* action) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return false;
  }
  guint modifiers = webkit_navigation_action_get_modifiers(action);
  return (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0 ||
         webkit_navigation_action_get_mouse_button(action) == 2;
}

bool admitted(WindowCore& window, const char* uri) {
  Result<url::Url> target = url::parse(uri ? uri : "");
  // A target the parser rejects can't be shown safely: refuse it.
  return target && window.navigation(*target);
}

void decide(WebKitPolicyDecision* decision, bool use) {
  if (use) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!window->navigation || !webkit_response_policy_decision_is_main_frame_main_resource(response)) {
      return FALSE;
    }
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (admitted(*window, uri)) return FALSE;  // the engine's default: show or download
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || asks_for_new_window(action)) {
    if (auto app = window->app.lock()) hand_off_new_window(*app, uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (!window->navigation || judge_at_response(action, uri ? uri : "")) return FALSE;
  decide(decision, admitted(*window, uri));
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  if (auto app = window->app.lock()) {
    hand_off_new_window(*app, webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  }
  return nullptr;
}

// A dead web process leaves a blank window: reload the start page, which reconnects.
// Capped, so a page that kills its process every time doesn't loop forever; after
// that the start page's retry button is the way back.
void on_web_process_terminated(WebKitWebView* webview, WebKitWebProcessTerminationReason,
                               gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  auto now = std::chrono::steady_clock::now();
  while (!window->recoveries.empty() && now - window->recoveries.front() > std::chrono::minutes(1)) {
    window->recoveries.pop_front();
  }
  window->recoveries.push_back(now);
  std::string target = window->start_uri;
  if (static_cast<int>(window->recoveries.size()) > kMaxRecoveriesPerMinute) {
    target += "#paused";
  }
  webkit_web_view_load_uri(webview, target.c_str());
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  window->webview = nullptr;
  window->window = nullptr;
  if (auto app = window->app.lock()) {
    std::lock_guard lock(app->windows_mutex);
    app->windows.erase(window->label);
  }
}

WebKitUserContentManager* make_content_manager(const AppCore& app) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  std::string scripts;
  if (app.context.config.with_global_bridge) scripts = bridge_script() + "\n";
  scripts += app.page_scripts();
  if (!scripts.empty()) {
    WebKitUserScript* script = webkit_user_script_new(
        scripts.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  return manager;
}

}  // namespace

WebviewWindowBuilder::WebviewWindowBuilder(AppHandle app, std::string label, std::string builtin_path)
    : core_(app.core()) {
  spec_.label = std::move(label);
  spec_.builtin_path = std::move(builtin_path);
}

WebviewWindowBuilder& WebviewWindowBuilder::title(std::string title) {
  spec_.title = std::move(title);
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::inner_size(int width, int height) {
  spec_.width = width;
  spec_.height = height;
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::min_inner_size(int width, int height) {
  spec_.min_size = std::make_pair(width, height);
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::on_navigation(NavigationHandler handler) {
  spec_.navigation = std::move(handler);
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::background_color(std::string color) {
  spec_.background_color = std::move(color);
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::permission_pages(PageCheck check) {
  spec_.permission_pages = std::move(check);
  return *this;
}

Result<WebviewWindow> WebviewWindowBuilder::build() {
  AppCore& app = *core_;
  {
    std::lock_guard lock(app.windows_mutex);
    if (app.windows.count(spec_.label)) return fail("a window labelled " + spec_.label + " already exists");
  }
  auto window = std::make_shared<WindowCore>();
  window->app = core_;
  window->label = spec_.label;
  window->navigation = std::move(spec_.navigation);
  window->start_uri = std::string(gtk::kAssetScheme) + "://" + gtk::kAssetHost + "/" + spec_.builtin_path;

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (!gtk::has_gpu_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // Opening the web app swaps web processes (the start page is another site). With the
  // back/forward cache on, the engine keeps the start page's whole process suspended
  // (some 45 MiB) in case of a Back to it. Without it, Back loads the page afresh, as
  // it does for the web app's own pages.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  WebKitUserContentManager* content = make_content_manager(app);
  GObject* created = static_cast<GObject*>(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context, "network-session",
      app.network_session, "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  if (!created) return fail("failed to create the web view");
  window->webview = WEBKIT_WEB_VIEW(created);

  window->window = GTK_WINDOW(gtk_application_window_new(app.gtk_app));
  gtk_window_set_title(window->window, spec_.title.c_str());
  gtk::Size minimum = spec_.min_size ? gtk::Size{spec_.min_size->first, spec_.min_size->second}
                                      : gtk::Size{1, 1};
  gtk::remember_window(window->window, app.context.config.identifier, window->label,
                       {spec_.width, spec_.height}, minimum);
  if (spec_.min_size) {
    gtk_widget_set_size_request(GTK_WIDGET(window->webview), spec_.min_size->first,
                                spec_.min_size->second);
  }
  gtk_window_set_child(window->window,
                       gtk::add_find_bar(window->window, window->webview, GTK_WIDGET(window->webview)));
  gtk::apply_default_icon(window->window, app.context.default_window_icon);
  if (!spec_.background_color.empty()) {
    gtk::paint_window_background(window->window, window->webview, spec_.background_color);
  }
  detail::install_window_keys(*window);
  gtk::keep_focus_in_web_view(window->window, window->webview);

  g_signal_connect(window->webview, "decide-policy", G_CALLBACK(on_decide_policy), window.get());
  g_signal_connect(window->webview, "create", G_CALLBACK(on_create), window.get());
  gtk::handle_page_permissions(window->window, window->webview, std::move(spec_.permission_pages),
                               gtk::page_permissions_file(app.context.config.identifier));
  g_signal_connect(window->webview, "web-process-terminated",
                   G_CALLBACK(on_web_process_terminated), window.get());
  g_signal_connect(window->window, "destroy", G_CALLBACK(on_window_destroy), window.get());

  {
    std::lock_guard lock(app.windows_mutex);
    app.windows.emplace(window->label, window);
  }
  webkit_web_view_load_uri(window->webview, window->start_uri.c_str());
  gtk_window_present(window->window);
  return WebviewWindow(window);
}

// ---- WebviewWindow ------------------------------------------------------------------

const std::string& WebviewWindow::label() const { return core_->label; }

namespace {
Result<void> post_to_window(const std::shared_ptr<WindowCore>& window,
                            std::function<void(WindowCore&)> work) {
  auto app = window->app.lock();
  if (!app) return fail(std::string(kLoopEnded));
  bool posted = detail::post_to_ui(*app, [window, work = std::move(work)] {
    if (window->webview) work(*window);
  });
  if (!posted) return fail(std::string(kLoopEnded));
  return {};
}
}  // namespace

Result<void> WebviewWindow::navigate(const url::Url& target) const {
  return post_to_window(core_, [href = target.href()](WindowCore& window) {
    webkit_web_view_load_uri(window.webview, href.c_str());
  });
}

Result<void> WebviewWindow::eval(std::string script) const {
  return post_to_window(core_, [script = std::move(script)](WindowCore& window) {
    webkit_web_view_evaluate_javascript(window.webview, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

Result<bool> WebviewWindow::is_focused() const {
  if (!core_->window) return fail("the window is closed");
  return static_cast<bool>(gtk_window_is_active(core_->window));
}

Result<bool> WebviewWindow::is_minimized() const {
  if (!core_->window) return fail("the window is closed");
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(core_->window));
  if (!surface || !GDK_IS_TOPLEVEL(surface)) return fail("the window has no surface");
  return (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

Result<bool> WebviewWindow::is_visible() const {
  if (!core_->window) return fail("the window is closed");
  return static_cast<bool>(gtk_widget_get_mapped(GTK_WIDGET(core_->window)));
}

}  // namespace velomir::shell
