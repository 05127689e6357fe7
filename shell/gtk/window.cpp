// Web-view windows of the GTK backend: one GtkWindow holding one WebKitWebView.
#include <string>

#include "shell/bridge_script.hpp"
#include "shell/handoff_address.hpp"
#include "shell/gtk/app_core.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/find_bar.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/new_window.hpp"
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

constexpr int kMaxRecoveriesPerMinute = 3;

// Hands a new-window request (target "_blank", window.open, modified clicks) to the
// system's default handler when it is a web, mail or phone address; no second in-app
// window is ever created. Only for a fresh user action, and only once per action: a
// page can't open the user's browser on its own, nor twenty times from one click.
void hand_off_new_window(WindowCore& window, WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_user_gesture(action)) return;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  Result<url::Url> parsed = url::parse(uri ? uri : "");
  if (!parsed) return;
  const std::string& scheme = parsed->scheme;
  if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel") {
    window.navigation_starts.note(parsed->href());  // the new window's navigation starts now
    detail::hand_off_for_user(window, *parsed);
  }
}

// A key that acts: as browsers have it, a modifier on its own or Escape is no
// activation.
bool is_acting_key(GdkEvent* event) {
  return !gdk_key_event_is_modifier(event) && gdk_key_event_get_keyval(event) != GDK_KEY_Escape;
}

bool is_in_page(const WindowCore& window, GtkWidget* widget) {
  GtkWidget* page = GTK_WIDGET(window.webview);
  return widget && page && (widget == page || gtk_widget_is_ancestor(widget, page));
}

// Whether a press goes to the page rather than to the window's own bars: a key goes
// where the focus is, a button or touch to the widget under it. A press on "Weigeren"
// or in the find bar is no action in the page, and lets the page do nothing.
bool presses_the_page(const WindowCore& window, GdkEvent* event) {
  if (gdk_event_get_event_type(event) == GDK_KEY_PRESS) {
    return is_acting_key(event) && is_in_page(window, gtk_root_get_focus(GTK_ROOT(window.window)));
  }
  double x = 0, y = 0, surface_x = 0, surface_y = 0;
  if (!gdk_event_get_position(event, &x, &y)) return false;
  gtk_native_get_surface_transform(GTK_NATIVE(window.window), &surface_x, &surface_y);
  return is_in_page(window, gtk_widget_pick(GTK_WIDGET(window.window), x - surface_x, y - surface_y, GTK_PICK_DEFAULT));
}

// Counts the user's presses in the page before the page sees them (capture phase,
// never handled here), so a hand-off can tell a fresh action from a page acting on its
// own.
gboolean on_user_input(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
  switch (gdk_event_get_event_type(event)) {
    case GDK_KEY_PRESS:
    case GDK_BUTTON_PRESS:
    case GDK_TOUCH_BEGIN: {
      auto* window = static_cast<WindowCore*>(data);
      if (!presses_the_page(*window, event)) break;
      ++window->user_actions;
      window->activation.press();
      break;
    }
    default:
      break;
  }
  return FALSE;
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

// The fragment never reaches the network and the engine doesn't always report it: two
// addresses are the same document's when they agree up to it.
bool same_document(const std::string& a, const std::string& b) {
  return a.substr(0, a.find('#')) == b.substr(0, b.find('#'));
}

std::string origin_of(const std::string& uri) {
  Result<url::Url> parsed = url::parse(uri);
  if (!parsed) return {};
  url::Origin origin = parsed->origin();
  return origin.is_opaque() ? std::string() : origin.serialize();
}

// Navigations of every frame come here, and WebKitGTK doesn't say which frame one is
// for. The top-level document's are judged in the web process before their requests
// go out (top_frame_channel.cpp); other frames navigate as the engine and the page's
// policy allow. Only new-window requests are handled here. The response of a
// top-level load is judged once more, for anything that reached it unjudged.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!window->navigation || !webkit_response_policy_decision_is_main_frame_main_resource(response)) {
      return FALSE;
    }
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (same_document(window->admitted_top, uri ? uri : "") || admit_top_level(*window, uri ? uri : "")) {
      return detail::download_if_undisplayable(decision);  // show it, or download what can't be shown
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || asks_for_new_window(action)) {
    if (detail::new_window_route(*window, action) == NewWindowRoute::kAppWindow) {
      // Opened here rather than through "create": the engine would put a link's
      // opener-less window in a web process of its own, whose page the top-level check
      // can't tell apart from others'. Loaded from here, it stays in the opener's.
      detail::open_app_window_with_request(*window, action);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    hand_off_new_window(*window, action);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (Result<url::Url> target = url::parse(uri ? uri : "")) {
    if (webkit_navigation_action_is_redirect(action)) {
      window->navigation_starts.note_redirect(target->href());
    } else {
      window->navigation_starts.note(target->href());
    }
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  if (detail::new_window_route(*window, action) == NewWindowRoute::kAppWindow) {
    return detail::open_app_window(*window, action);
  }
  hand_off_new_window(*window, action);
  return nullptr;
}

// Credentials go only to the origin of the top-level page the guard admitted, and only
// while the window is loading or showing a page of it: a frame, a subresource or a
// refused site of another origin never gets a login dialog in this window. The
// desktop's own proxy may always ask: pages don't choose it.
gboolean on_authenticate(WebKitWebView* webview, WebKitAuthenticationRequest* request, gpointer data) {
  if (webkit_authentication_request_is_for_proxy(request)) return FALSE;
  auto* window = static_cast<WindowCore*>(data);
  WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
  gtk::GCharPtr asking(origin ? webkit_security_origin_to_string(origin) : nullptr);
  const char* current = webkit_web_view_get_uri(webview);
  const std::string admitted = origin_of(window->admitted_top);
  bool honoured = asking && !admitted.empty() && admitted == asking.get() &&
                  origin_of(current ? current : "") == admitted;
  if (origin) webkit_security_origin_unref(origin);
  if (honoured) return FALSE;  // the engine's own dialog
  // Answered without credentials, as when a user dismisses the dialog: the request
  // ends with the server's own 401 answer.
  webkit_authentication_request_authenticate(request, nullptr);
  return TRUE;
}

bool is_web_address(const std::string& uri) {
  return g_str_has_prefix(uri.c_str(), "http:") || g_str_has_prefix(uri.c_str(), "https:");
}

// The engine's own refusals (an address no one serves, such as the one a refused request
// is sent to, or one it won't show) are not a server that can't be reached.
bool refused(const GError* error) {
  return error->domain == WEBKIT_POLICY_ERROR ||
         g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) ||
         g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST);
}

// A top-level load of an admitted page that fails (no connection, no usable document)
// shows the start page in its failure state, which can bring the user back to that
// page; never the engine's error page. Only a web page that can't be reached counts:
// refused targets were stopped on purpose, and an address that names no server (data:,
// say) has none to be unreachable. Frames' failures don't come here.
gboolean on_load_failed(WebKitWebView* webview, WebKitLoadEvent, const char* failing_uri,
                        GError* error, gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  const bool cancelled = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                         g_error_matches(error, WEBKIT_POLICY_ERROR,
                                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  const std::string failed = failing_uri ? failing_uri : "";
  if (cancelled || refused(error) || !is_web_address(failed) || !same_document(failed, window->admitted_top)) {
    return TRUE;
  }
  std::string target =
      window->start_uri + "#failed=" + gtk::GCharPtr(g_uri_escape_string(failed.c_str(), nullptr, FALSE)).get();
  webkit_web_view_load_uri(webview, target.c_str());
  return TRUE;
}

// A document that names no origin of its own (about:blank, a data: address) never takes
// the place of a web page in a guarded window. The engine asks no one about such an
// address at the top (it sends no request, and its policy question doesn't say which
// frame navigates), so a frame of another site could blank the web app with one; the
// window goes back to the page it showed instead.
bool replaces_web_page_with_opaque_document(const WindowCore& window, const std::string& uri) {
  return window.navigation && is_web_address(window.shown_top) &&
         (g_str_has_prefix(uri.c_str(), "about:") || g_str_has_prefix(uri.c_str(), "data:"));
}

void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* committed = webkit_web_view_get_uri(webview);
  const std::string uri = committed ? committed : "";
  if (replaces_web_page_with_opaque_document(*window, uri)) {
    webkit_web_view_load_uri(webview, window->shown_top.c_str());
    return;
  }
  window->shown_top = uri;
  if (!window->page_load) return;
  if (Result<url::Url> page = url::parse(uri)) window->page_load(*page);
}

// A dead web process leaves a blank window: the start page reconnects and goes back to
// the web page the window showed (the engine also ends a page's process itself, when
// the page is redirected to a local file, say). Capped, so a page that kills
// its process every time doesn't loop forever; after that the start page's retry
// button is the way back.
void on_web_process_terminated(WebKitWebView* webview, WebKitWebProcessTerminationReason,
                               gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  auto now = std::chrono::steady_clock::now();
  while (!window->recoveries.empty() && now - window->recoveries.front() > std::chrono::minutes(1)) {
    window->recoveries.pop_front();
  }
  window->recoveries.push_back(now);
  std::string target = window->start_uri;
  if (is_web_address(window->shown_top)) {
    target += "#resume=" + std::string(gtk::GCharPtr(g_uri_escape_string(window->shown_top.c_str(), nullptr, FALSE)).get());
  }
  if (static_cast<int>(window->recoveries.size()) > kMaxRecoveriesPerMinute) {
    target = window->start_uri + "#paused";
  }
  webkit_web_view_load_uri(webview, target.c_str());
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

Result<WebviewWindow> WebviewWindowBuilder::build() {
  AppCore& app = *core_;
  {
    std::lock_guard lock(app.windows_mutex);
    if (app.windows.count(options_.label)) return fail("a window labelled " + options_.label + " already exists");
  }
  auto window = std::make_shared<WindowCore>();
  window->app = core_;
  window->label = options_.label;
  window->navigation = std::move(options_.navigation);
  window->page_load = std::move(options_.page_load);
  window->start_uri = std::string(gtk::kAssetScheme) + "://" + gtk::kAssetHost + "/" + options_.builtin_path;

  gtk::GObjectPtr<WebKitSettings> owned_settings(webkit_settings_new());
  WebKitSettings* settings = owned_settings.get();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (std::optional<bool> accelerated = gtk::web_view_acceleration()) {
    webkit_settings_set_hardware_acceleration_policy(
        settings, *accelerated ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // Opening the web app swaps web processes (the start page is another site). With the
  // back/forward cache on, the engine keeps the start page's whole process suspended
  // (some 45 MiB) in case of a Back to it. Without it, Back loads the page afresh, as
  // it does for the web app's own pages.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  gtk::GObjectPtr<WebKitUserContentManager> content(make_content_manager(app));
  GObject* created = static_cast<GObject*>(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context, "network-session",
      app.network_session, "user-content-manager", content.get(), "settings", settings, nullptr));
  if (!created) return fail("failed to create the web view");
  window->webview = WEBKIT_WEB_VIEW(created);

  window->window = GTK_WINDOW(gtk_application_window_new(app.gtk_app));
  gtk_window_set_title(window->window, options_.title.c_str());
  gtk::Size minimum = options_.min_size ? gtk::Size{options_.min_size->first, options_.min_size->second}
                                      : gtk::Size{1, 1};
  gtk::remember_window(window->window, app.context.config.identifier, window->label,
                       {options_.width, options_.height}, minimum);
  // The web view over the window's own bars, under the find bar. The minimum size
  // belongs to the whole column, so an open bar doesn't make the window taller.
  GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_vexpand(GTK_WIDGET(window->webview), TRUE);
  gtk_box_append(GTK_BOX(layout), GTK_WIDGET(window->webview));
  if (options_.min_size) {
    gtk_widget_set_size_request(layout, options_.min_size->first, options_.min_size->second);
  }
  gtk_window_set_child(window->window, gtk::add_find_bar(window->window, window->webview, layout));
  gtk::apply_default_icon(window->window, app.context.default_window_icon);
  if (!options_.background_color.empty()) {
    gtk::paint_window_background(window->window, window->webview, options_.background_color);
  }
  detail::install_window_keys(*window);
  detail::install_downloads(*window, GTK_BOX(layout));
  gtk::keep_focus_in_web_view(window->window, window->webview);

  detail::watch_page(*window);
  window->permission_pages = options_.permission_pages;
  gtk::handle_page_permissions(window->window, window->webview, std::move(options_.permission_pages),
                               gtk::page_permissions_file(app.context.config.identifier));
  g_signal_connect(window->webview, "web-process-terminated",
                   G_CALLBACK(on_web_process_terminated), window.get());
  g_signal_connect(window->window, "destroy", G_CALLBACK(detail::forget_destroyed_window), window.get());

  {
    std::lock_guard lock(app.windows_mutex);
    app.windows.emplace(window->label, window);
  }
  webkit_web_view_load_uri(window->webview, window->start_uri.c_str());
  gtk_window_present(window->window);
  return WebviewWindow(window);
}

// ---- the top-level check ------------------------------------------------------------

namespace detail {

void watch_page(WindowCore& window) {
  g_signal_connect(window.webview, "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(window.webview, "create", G_CALLBACK(on_create), &window);
  g_signal_connect(window.webview, "authenticate", G_CALLBACK(on_authenticate), &window);
  g_signal_connect(window.webview, "load-failed", G_CALLBACK(on_load_failed), &window);
  g_signal_connect(window.webview, "load-changed", G_CALLBACK(on_load_changed), &window);
  g_signal_connect(window.webview, "user-message-received", G_CALLBACK(note_top_document_press), &window);
  GtkEventController* input = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(input, GTK_PHASE_CAPTURE);
  g_signal_connect(input, "event", G_CALLBACK(on_user_input), &window);
  gtk_widget_add_controller(GTK_WIDGET(window.window), input);
}

void forget_destroyed_window(GtkWidget*, gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  window->webview = nullptr;
  window->window = nullptr;
  if (auto app = window->app.lock()) {
    std::lock_guard lock(app->windows_mutex);
    app->windows.erase(window->label);  // the last reference: `window` is gone after this
  }
}

bool admit_top_level(WindowCore& window, const std::string& uri) {
  if (!window.navigation) return true;
  Result<url::Url> target = url::parse(uri);
  // A target the parser rejects can't be shown safely: refuse it.
  if (!target) return false;
  switch (window.navigation(*target)) {
    case NavigationDecision::kAdmit:
      window.admitted_top = uri;
      return true;
    case NavigationDecision::kHandOff:
      hand_off_for_user(window, *target);
      return false;
    case NavigationDecision::kRefuse:
      return false;
  }
  return false;
}

bool hand_off_for_user(WindowCore& window, const url::Url& target) {
  auto app = window.app.lock();
  if (!app || !app->opener) return false;
  // A navigation the page set off before the user's latest press is the page's own,
  // however late its request is asked about (a new web process can take seconds).
  std::optional<UserActivation::Clock::time_point> started = window.navigation_starts.started(target.href());
  if (started ? !window.activation.consume_for(*started) : !window.activation.consume()) return false;
  // The opener's answer changes nothing: the window stays where it is either way.
  (void)app->opener->open_url(handoff_address(target));
  return true;
}

}  // namespace detail

// ---- WebviewWindow ------------------------------------------------------------------

const std::string& WebviewWindow::label() const { return core_->label; }

namespace {
Result<void> post_to_window(const std::shared_ptr<WindowCore>& window,
                            std::function<void(WindowCore&)> work) {
  auto app = window->app.lock();
  if (!app) return fail(std::string(kLoopEndedError));
  bool posted = detail::post_to_ui(*app, [window, work = std::move(work)] {
    if (window->webview) work(*window);
  });
  if (!posted) return fail(std::string(kLoopEndedError));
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

namespace {
// The window questions read GTK state, which only the UI thread may touch: a call from
// another thread is a bug in its caller, said loudly and answered with an error.
Result<void> asked_on_ui_thread(const WindowCore& window) {
  auto app = window.app.lock();
  if (!app || app->ui_thread == std::thread::id{} || app->ui_thread == std::this_thread::get_id()) {
    return {};
  }
  g_critical("a window question was asked off the UI thread");
  return fail("window questions are answered on the UI thread only");
}
}  // namespace

Result<bool> WebviewWindow::is_focused() const {
  if (Result<void> here = asked_on_ui_thread(*core_); !here) return here.error();
  if (!core_->window) return fail("the window is closed");
  return static_cast<bool>(gtk_window_is_active(core_->window));
}

Result<bool> WebviewWindow::is_minimized() const {
  if (Result<void> here = asked_on_ui_thread(*core_); !here) return here.error();
  if (!core_->window) return fail("the window is closed");
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(core_->window));
  if (!surface || !GDK_IS_TOPLEVEL(surface)) return fail("the window has no surface");
  return (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

Result<bool> WebviewWindow::is_visible() const {
  if (Result<void> here = asked_on_ui_thread(*core_); !here) return here.error();
  if (!core_->window) return fail("the window is closed");
  return static_cast<bool>(gtk_widget_get_mapped(GTK_WIDGET(core_->window)));
}

}  // namespace velomir::shell
