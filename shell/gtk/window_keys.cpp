// Keyboard and wheel shortcuts of a web-view window, the ones a browser gives a page
// by default. They only ask the web view to reload, zoom, go back or forward, or run
// the page's print(); navigations they start are decided like any other.
#include "shell/gtk/window_keys.hpp"

#include <array>

#include "shell/gtk/window_core.hpp"

namespace velomir::shell::detail {

namespace {

// Browser-like zoom levels: small steps near 100 %, larger ones further out.
constexpr std::array<double, 14> kZoomLevels{0.3, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0,
                                             1.1, 1.25, 1.5,  1.75, 2.0, 2.5, 3.0};
// Levels are compared with a margin so 0.67 set earlier isn't "below" 0.67 again after
// a round trip through a double.
constexpr double kSameLevel = 0.005;

// Printing goes the same way as the print_page command: the page's own print(), so
// whatever the page does before printing runs as usual.
constexpr char kPrintScript[] = "window.print()";

using Action = void (*)(WebKitWebView*);

void reload(WebKitWebView* view) { webkit_web_view_reload(view); }
void reload_bypassing_cache(WebKitWebView* view) { webkit_web_view_reload_bypass_cache(view); }
void go_back(WebKitWebView* view) { webkit_web_view_go_back(view); }
void go_forward(WebKitWebView* view) { webkit_web_view_go_forward(view); }

void zoom(WebKitWebView* view, ZoomChange change) {
  webkit_web_view_set_zoom_level(view, next_zoom_level(webkit_web_view_get_zoom_level(view), change));
}
void zoom_in(WebKitWebView* view) { zoom(view, ZoomChange::in); }
void zoom_out(WebKitWebView* view) { zoom(view, ZoomChange::out); }
void zoom_reset(WebKitWebView* view) { zoom(view, ZoomChange::reset); }

void print(WebKitWebView* view) {
  webkit_web_view_evaluate_javascript(view, kPrintScript, -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// Who sees a key first. Most keys go to the page first, as in a browser, and act only
// when the page leaves them alone. Back and forward are the window's before the page's:
// the engine counts Alt+arrow as handled when it could scroll, so they would never
// arrive otherwise, and browsers don't let pages take them either.
enum class First { page, window };

struct KeyBinding {
  const char* trigger;  // GtkShortcutTrigger syntax
  Action action;
  First first;
};

constexpr KeyBinding kKeyBindings[] = {
    {"F5", reload, First::page},
    {"<Control>r", reload, First::page},
    {"Reload", reload, First::page},
    {"<Control>F5", reload_bypassing_cache, First::page},
    {"<Shift>F5", reload_bypassing_cache, First::page},
    {"<Control><Shift>r", reload_bypassing_cache, First::page},
    {"<Control>plus", zoom_in, First::page},
    {"<Control>equal", zoom_in, First::page},
    {"<Control>KP_Add", zoom_in, First::page},
    {"ZoomIn", zoom_in, First::page},
    {"<Control>minus", zoom_out, First::page},
    {"<Control>KP_Subtract", zoom_out, First::page},
    {"ZoomOut", zoom_out, First::page},
    {"<Control>0", zoom_reset, First::page},
    {"<Control>KP_0", zoom_reset, First::page},
    {"<Control>p", print, First::page},
    {"<Alt>Left", go_back, First::window},
    {"<Alt>KP_Left", go_back, First::window},
    {"Back", go_back, First::window},
    {"<Alt>Right", go_forward, First::window},
    {"<Alt>KP_Right", go_forward, First::window},
    {"Forward", go_forward, First::window},
};

// What one shortcut does to which window. Owned by its GtkCallbackAction.
struct BoundAction {
  WindowCore* window;
  Action action;
};

gboolean run_bound_action(GtkWidget*, GVariant*, gpointer data) {
  auto* bound = static_cast<BoundAction*>(data);
  // The web view is gone once the window is being destroyed.
  if (!bound->window->webview) return FALSE;
  bound->action(bound->window->webview);
  return TRUE;
}

GtkEventController* key_controller(WindowCore& window, First first) {
  GtkEventController* controller = gtk_shortcut_controller_new();
  for (const KeyBinding& binding : kKeyBindings) {
    if (binding.first != first) continue;
    GtkShortcutTrigger* trigger = gtk_shortcut_trigger_parse_string(binding.trigger);
    if (!trigger) continue;
    GtkShortcutAction* action = gtk_callback_action_new(
        run_bound_action, new BoundAction{&window, binding.action},
        [](gpointer data) { delete static_cast<BoundAction*>(data); });
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(controller),
                                         gtk_shortcut_new(trigger, action));
  }
  // Capture runs on the way down to the web view, bubble after it passed a key on.
  gtk_event_controller_set_propagation_phase(
      controller, first == First::window ? GTK_PHASE_CAPTURE : GTK_PHASE_BUBBLE);
  return controller;
}

// Ctrl with the wheel zooms; the wheel alone scrolls the page as usual.
gboolean on_scroll(GtkEventControllerScroll* controller, double, double dy, gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  GdkModifierType state =
      gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
  if (!(state & GDK_CONTROL_MASK) || !window->webview || dy == 0) return FALSE;
  zoom(window->webview, dy < 0 ? ZoomChange::in : ZoomChange::out);
  return TRUE;
}

GtkEventController* wheel_controller(WindowCore& window) {
  GtkEventController* controller = gtk_event_controller_scroll_new(
      static_cast<GtkEventControllerScrollFlags>(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL |
                                                 GTK_EVENT_CONTROLLER_SCROLL_DISCRETE));
  g_signal_connect(controller, "scroll", G_CALLBACK(on_scroll), &window);
  // The web view takes every wheel event it can scroll with, Ctrl or not, so zooming
  // has to look before it does.
  gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
  return controller;
}

}  // namespace

double next_zoom_level(double current, ZoomChange change) {
  switch (change) {
    case ZoomChange::reset:
      return 1.0;
    case ZoomChange::in:
      for (double level : kZoomLevels) {
        if (level > current + kSameLevel) return level;
      }
      return kZoomLevels.back();
    case ZoomChange::out:
      for (auto level = kZoomLevels.rbegin(); level != kZoomLevels.rend(); ++level) {
        if (*level < current - kSameLevel) return *level;
      }
      return kZoomLevels.front();
  }
  return current;
}

void install_window_keys(WindowCore& window) {
  gtk_widget_add_controller(GTK_WIDGET(window.window), key_controller(window, First::page));
  gtk_widget_add_controller(GTK_WIDGET(window.window), key_controller(window, First::window));
  gtk_widget_add_controller(GTK_WIDGET(window.window), wheel_controller(window));
}

}  // namespace velomir::shell::detail
