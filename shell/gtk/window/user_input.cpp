#include "shell/gtk/window/user_input.hpp"

#include "shell/gtk/core/top_document_press.hpp"
#include "shell/gtk/core/webkit_window.hpp"

namespace velomir::shell::gtk {

namespace {

// A key that acts: as browsers have it, a modifier on its own or Escape is no
// activation.
bool is_acting_key(GdkEvent* event) {
  return !gdk_key_event_is_modifier(event) && gdk_key_event_get_keyval(event) != GDK_KEY_Escape;
}

bool is_in_page(const WebkitWindow& window, GtkWidget* widget) {
  GtkWidget* page = GTK_WIDGET(window.webview);
  return widget && page && (widget == page || gtk_widget_is_ancestor(widget, page));
}

// Whether a press goes to the page rather than to the window's own bars: a key goes
// where the focus is, a button or touch to the widget under it. A press on "Weigeren"
// or in the find bar is no action in the page, and lets the page do nothing.
bool presses_the_page(const WebkitWindow& window, GdkEvent* event) {
  if (gdk_event_get_event_type(event) == GDK_KEY_PRESS) {
    return is_acting_key(event) && is_in_page(window, gtk_root_get_focus(GTK_ROOT(window.window)));
  }
  double x = 0, y = 0, surface_x = 0, surface_y = 0;
  if (!gdk_event_get_position(event, &x, &y)) return false;
  gtk_native_get_surface_transform(GTK_NATIVE(window.window), &surface_x, &surface_y);
  return is_in_page(window, gtk_widget_pick(GTK_WIDGET(window.window), x - surface_x, y - surface_y, GTK_PICK_DEFAULT));
}

// In the capture phase, never handled here: the page still gets every press.
gboolean on_user_input(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
  switch (gdk_event_get_event_type(event)) {
    case GDK_KEY_PRESS:
    case GDK_BUTTON_PRESS:
    case GDK_TOUCH_BEGIN: {
      auto* window = static_cast<WebkitWindow*>(data);
      if (presses_the_page(*window, event)) window->activation.press();
      break;
    }
    default:
      break;
  }
  return FALSE;
}

gboolean on_top_document_press(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), kTopDocumentPressMessage) != 0) return FALSE;
  static_cast<WebkitWindow*>(data)->activation.top_document_pressed();
  return TRUE;
}

}  // namespace

void watch_user_input(WebkitWindow& window) {
  g_signal_connect(window.webview, "user-message-received", G_CALLBACK(on_top_document_press), &window);
  GtkEventController* input = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(input, GTK_PHASE_CAPTURE);
  g_signal_connect(input, "event", G_CALLBACK(on_user_input), &window);
  gtk_widget_add_controller(GTK_WIDGET(window.window), input);
}

}  // namespace velomir::shell::gtk
