// Keyboard and wheel shortcuts of a web-view window, the ones a browser gives a page
// by default. They only ask the web view to reload, zoom, go back or forward, or open
// the print dialog; navigations they start are decided like any other. The window's
// own keys find in the page, toggle full screen and close the window.
//
// The page has first say over its keys, as in a browser's app window: a key it handles
// (preventDefault) is the page's, and a shortcut acts only on a key the page left. The
// engine hands a key back once the page has left it, sending it up through the window
// again, so the shortcuts wait for it there, after the web view. Closing is the
// exception: Ctrl+W and Ctrl+Q always close.
#include "shell/gtk/window/window_keys.hpp"

#include "shell/gtk/window/close_request.hpp"
#include "shell/gtk/core/webkit_app.hpp"
#include "shell/gtk/window/find_bar.hpp"
#include "shell/gtk/core/webkit_window.hpp"
#include "shell/gtk/window/user_print.hpp"

namespace velomir::shell::gtk {

namespace {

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

// The user's own print: the engine's print operation, which a page's sandbox can't
// refuse (its window.print() it can). A page that prints its own way keeps Ctrl+P.
void print(WebKitWebView* view) { print_for_user(view); }

struct KeyBinding {
  const char* trigger;  // GtkShortcutTrigger syntax
  Action action;
};

// Keys the page may keep.
constexpr KeyBinding kKeyBindings[] = {
    {"F5", reload},
    {"<Control>r", reload},
    {"Reload", reload},
    {"<Control>F5", reload_bypassing_cache},
    {"<Shift>F5", reload_bypassing_cache},
    {"<Control><Shift>r", reload_bypassing_cache},
    {"<Control>plus", zoom_in},
    {"<Control>equal", zoom_in},
    {"<Control>KP_Add", zoom_in},
    {"ZoomIn", zoom_in},
    {"<Control>minus", zoom_out},
    {"<Control>KP_Subtract", zoom_out},
    {"ZoomOut", zoom_out},
    {"<Control>0", zoom_reset},
    {"<Control>KP_0", zoom_reset},
    {"<Control>p", print},
    {"Back", go_back},
    {"Forward", go_forward},
};

// Keys the engine never hands back, whatever the page did: it counts every arrow key as
// handled (so that GTK doesn't move the focus with it). Left to the page, Alt+Left
// would never go back, so these are the window's, taken before the page sees them.
constexpr KeyBinding kArrowKeyBindings[] = {
    {"<Alt>Left", go_back},
    {"<Alt>KP_Left", go_back},
    {"<Alt>Right", go_forward},
    {"<Alt>KP_Right", go_forward},
};

// Keys of the window itself. An action that answers false leaves the key alone (Escape,
// say, when there is nothing of the window's to close).
using WindowAction = bool (*)(WebkitWindow&);

// Set on the web view while a page element (a video, say) fills the screen; the page
// then leaves full screen on Escape itself.
constexpr char kPageFullScreenKey[] = "velomir-page-full-screen";

bool page_is_full_screen(WebkitWindow& window) {
  return g_object_get_data(G_OBJECT(window.webview), kPageFullScreenKey) != nullptr;
}

bool find(WebkitWindow& window) { return gtk::open_find_bar(window.window); }
bool find_next(WebkitWindow& window) { return gtk::find_again(window.window, false); }
bool find_previous(WebkitWindow& window) { return gtk::find_again(window.window, true); }

bool toggle_full_screen(WebkitWindow& window) {
  if (page_is_full_screen(window)) return false;
  if (gtk_window_is_fullscreen(window.window)) {
    gtk_window_unfullscreen(window.window);
  } else {
    gtk_window_fullscreen(window.window);
  }
  return true;
}

// Escape closes the find bar first, then leaves full screen.
bool escape(WebkitWindow& window) {
  if (gtk::close_find_bar(window.window)) return true;
  if (gtk_window_is_fullscreen(window.window) && !page_is_full_screen(window)) {
    gtk_window_unfullscreen(window.window);
    return true;
  }
  return false;
}

// Closing goes the usual way (the window's close request), so whatever happens on
// closing happens here too.
bool close(WebkitWindow& window) {
  gtk_window_close(window.window);
  return true;
}

// Ctrl+Q ends the app from any of its windows, each page asked first (close_request.hpp).
bool quit(WebkitWindow& window) {
  if (auto app = window.webkit_app()) end_app(*app);
  return true;
}

struct WindowKeyBinding {
  const char* trigger;
  WindowAction action;
};

// Keys of the window the page may keep.
constexpr WindowKeyBinding kWindowKeyBindings[] = {
    {"<Control>f", find},
    {"F3", find_next},
    {"<Control>g", find_next},
    {"<Shift>F3", find_previous},
    {"<Control><Shift>g", find_previous},
    {"F11", toggle_full_screen},
    {"Escape", escape},
};

// Keys that always close: a page can't keep its window open by keeping them.
constexpr WindowKeyBinding kCloseKeyBindings[] = {
    {"<Control>w", close},
    {"<Control>q", quit},
};

// What one shortcut does to which window. Owned by its GtkCallbackAction.
struct BoundAction {
  WebkitWindow* window;
  Action action;
  WindowAction window_action;
};

gboolean run_bound_action(GtkWidget*, GVariant*, gpointer data) {
  auto* bound = static_cast<BoundAction*>(data);
  // The web view is gone once the window is being destroyed.
  if (!bound->window->webview) return FALSE;
  if (bound->window_action) return bound->window_action(*bound->window);
  bound->action(bound->window->webview);
  return TRUE;
}

void add_shortcut(GtkEventController* controller, const char* trigger_text, BoundAction* bound) {
  GtkShortcutTrigger* trigger = gtk_shortcut_trigger_parse_string(trigger_text);
  if (!trigger) {
    delete bound;
    return;
  }
  GtkShortcutAction* action = gtk_callback_action_new(
      run_bound_action, bound, [](gpointer data) { delete static_cast<BoundAction*>(data); });
  gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(controller),
                                       gtk_shortcut_new(trigger, action));
}

gboolean on_page_full_screen(WebKitWebView* webview, gpointer entering) {
  g_object_set_data(G_OBJECT(webview), kPageFullScreenKey, entering);
  return FALSE;  // the engine goes on to make the window full screen (or not)
}

// The keys the page may keep, on the way back up once the page left them. A key
// pressed where the page isn't (the find bar's entry, say) comes this way at once.
GtkEventController* page_first_keys(WebkitWindow& window) {
  GtkEventController* controller = gtk_shortcut_controller_new();
  for (const KeyBinding& binding : kKeyBindings) {
    add_shortcut(controller, binding.trigger, new BoundAction{&window, binding.action, nullptr});
  }
  for (const WindowKeyBinding& binding : kWindowKeyBindings) {
    add_shortcut(controller, binding.trigger, new BoundAction{&window, nullptr, binding.action});
  }
  gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_BUBBLE);
  return controller;
}

// The keys that are the window's whatever the page does, taken on the way down before
// the web view sees them.
GtkEventController* window_first_keys(WebkitWindow& window) {
  GtkEventController* controller = gtk_shortcut_controller_new();
  for (const KeyBinding& binding : kArrowKeyBindings) {
    add_shortcut(controller, binding.trigger, new BoundAction{&window, binding.action, nullptr});
  }
  for (const WindowKeyBinding& binding : kCloseKeyBindings) {
    add_shortcut(controller, binding.trigger, new BoundAction{&window, nullptr, binding.action});
  }
  gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
  return controller;
}

// Ctrl with the wheel zooms; the wheel alone scrolls the page as usual.
gboolean on_scroll(GtkEventControllerScroll* controller, double, double dy, gpointer data) {
  auto* window = static_cast<WebkitWindow*>(data);
  GdkModifierType state =
      gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
  if (!(state & GDK_CONTROL_MASK) || !window->webview || dy == 0) return FALSE;
  zoom(window->webview, dy < 0 ? ZoomChange::in : ZoomChange::out);
  return TRUE;
}

GtkEventController* wheel_controller(WebkitWindow& window) {
  GtkEventController* controller = gtk_event_controller_scroll_new(
      static_cast<GtkEventControllerScrollFlags>(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL |
                                                 GTK_EVENT_CONTROLLER_SCROLL_DISCRETE));
  g_signal_connect(controller, "scroll", G_CALLBACK(on_scroll), &window);
  // The web view takes every wheel event it can scroll with, Ctrl or not, so zooming
  // looks before it does, like the keys.
  gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
  return controller;
}

}  // namespace

void install_window_keys(WebkitWindow& window) {
  gtk_widget_add_controller(GTK_WIDGET(window.window), window_first_keys(window));
  gtk_widget_add_controller(GTK_WIDGET(window.window), page_first_keys(window));
  gtk_widget_add_controller(GTK_WIDGET(window.window), wheel_controller(window));
  g_signal_connect(window.webview, "enter-fullscreen", G_CALLBACK(on_page_full_screen),
                   GINT_TO_POINTER(1));
  g_signal_connect(window.webview, "leave-fullscreen", G_CALLBACK(on_page_full_screen), nullptr);
}

}  // namespace velomir::shell::gtk
