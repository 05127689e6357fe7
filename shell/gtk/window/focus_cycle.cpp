// When Tab moves past the page's last focusable element (or Shift+Tab past its first),
// the engine hands focus back to GTK, which moves it to a helper widget of the engine's
// own inside the web view: the text view it keeps, unseen, to look up editing key
// bindings. That widget shows nothing and passes no key on, and the page keeps its place
// after the element it left, so each later Tab leaves again at once: keyboard users
// were stuck until they clicked. So focus is put back on the web view and the page's
// first element (after Tab) or last one (after Shift+Tab) takes it: Tab and Shift+Tab go
// round the page, there being nothing else in the window to go to.
//
// Only that helper is ever taken back from. What the engine shows with the keyboard in
// it keeps the keyboard: a <select>'s list, the right-click menu and the date picker
// are popovers of their own, the colour chooser a window of its own, and a dialog over
// the page (alert, confirm, prompt, sign-in) has Tab go round its own buttons instead.
#include "shell/gtk/window/focus_cycle.hpp"

#include <string>

namespace velomir::shell::gtk {

namespace {

// The page's sequential focus order, as far as a script can see it: focusable,
// rendered, enabled, not inert; positive tabindex first, in ascending order, then the
// rest in document order. Run in a world of its own, so page scripts can't alter it.
constexpr char kFocusEdgeScript[] = R"JS((() => {
  const selector = 'a[href], area[href], button, input, select, textarea, iframe, summary, ' +
      '[tabindex], [contenteditable=""], [contenteditable="true"]';
  const all = [...document.querySelectorAll(selector)].filter((element) =>
      element.tabIndex >= 0 && !element.disabled && !element.closest('[inert]') &&
      element.type !== 'hidden' && element.getClientRects().length > 0 &&
      getComputedStyle(element).visibility === 'visible');
  const positive = all.filter((element) => element.tabIndex > 0)
      .sort((a, b) => a.tabIndex - b.tabIndex);
  const order = positive.concat(all.filter((element) => element.tabIndex === 0));
  const target = FORWARD ? order[0] : order[order.length - 1];
  if (target) target.focus();
})())JS";
constexpr char kScriptWorld[] = "velomir-focus";
// The engine's dialogs over the page derive from this type; it has no public header.
constexpr char kEngineDialogType[] = "WebKitWebViewDialog";

struct FocusCycle {
  GtkWidget* webview;
  bool backward = false;  // the direction of the last Tab pressed
};

bool strayed_into_helper(GtkWidget* focus, GtkWidget* webview) {
  return focus && gtk_widget_get_parent(focus) == webview && GTK_IS_TEXT_VIEW(focus) &&
         gtk_widget_get_native(focus) == gtk_widget_get_native(webview);
}

// The dialog the engine shows over the page right now, if any.
GtkWidget* engine_dialog(GtkWidget* webview) {
  GType dialog_type = g_type_from_name(kEngineDialogType);
  if (!dialog_type) return nullptr;  // none was ever made
  for (GtkWidget* child = gtk_widget_get_first_child(webview); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (g_type_is_a(G_OBJECT_TYPE(child), dialog_type) && gtk_widget_get_mapped(child)) return child;
  }
  return nullptr;
}

// Whether the focus has gone where the cycle brings it back from: the helper, or out
// of the engine's dialog while one is shown.
bool needs_bringing_back(GtkWidget* focus, GtkWidget* webview) {
  if (GtkWidget* dialog = engine_dialog(webview)) {
    return !focus || (focus != dialog && !gtk_widget_is_ancestor(focus, dialog));
  }
  return strayed_into_helper(focus, webview);
}

void focus_page_edge(WebKitWebView* webview, bool backward) {
  std::string script = kFocusEdgeScript;
  script.replace(script.find("FORWARD"), 7, backward ? "false" : "true");
  webkit_web_view_evaluate_javascript(webview, script.c_str(), -1, kScriptWorld, nullptr, nullptr,
                                      nullptr, nullptr);
}

struct Pending {
  GtkWidget* webview;
  bool backward;
};

// Changing the focus from inside its own change notification would re-enter GTK's
// focus handling, so it is brought back on the next turn of the main loop.
gboolean take_focus_back(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GtkRoot* root = gtk_widget_get_root(pending->webview);
  if (!root || !needs_bringing_back(gtk_root_get_focus(root), pending->webview)) {
    return G_SOURCE_REMOVE;
  }
  if (GtkWidget* dialog = engine_dialog(pending->webview)) {
    // Round the dialog's own buttons: from its last one to its first, and back.
    gtk_widget_child_focus(dialog, pending->backward ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD);
  } else {
    gtk_widget_grab_focus(pending->webview);
    focus_page_edge(WEBKIT_WEB_VIEW(pending->webview), pending->backward);
  }
  return G_SOURCE_REMOVE;
}

constexpr char kCycleKey[] = "velomir-focus-cycle";

void on_focus_widget(GObject* window, GParamSpec*, gpointer keys) {
  auto* cycle = static_cast<FocusCycle*>(g_object_get_data(G_OBJECT(keys), kCycleKey));
  if (!needs_bringing_back(gtk_root_get_focus(GTK_ROOT(window)), cycle->webview)) return;
  g_idle_add_full(
      G_PRIORITY_DEFAULT, take_focus_back,
      new Pending{GTK_WIDGET(g_object_ref(cycle->webview)), cycle->backward},
      [](gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        g_object_unref(pending->webview);
        delete pending;
      });
}

// Notes the direction of each Tab on its way to the page; the key itself goes on.
gboolean on_key(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer data) {
  auto* cycle = static_cast<FocusCycle*>(data);
  if (keyval == GDK_KEY_Tab || keyval == GDK_KEY_KP_Tab || keyval == GDK_KEY_ISO_Left_Tab) {
    cycle->backward = keyval == GDK_KEY_ISO_Left_Tab || (state & GDK_SHIFT_MASK) != 0;
  }
  return FALSE;
}

}  // namespace

void keep_focus_in_web_view(GtkWindow* window, WebKitWebView* webview) {
  auto* cycle = new FocusCycle{GTK_WIDGET(webview)};
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(on_key), cycle);
  // The controller lives as long as the window, and the cycle with it.
  g_object_set_data_full(G_OBJECT(keys), kCycleKey, cycle,
                         [](gpointer data) { delete static_cast<FocusCycle*>(data); });
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
  g_signal_connect_object(window, "notify::focus-widget", G_CALLBACK(on_focus_widget), keys,
                          G_CONNECT_DEFAULT);
}

}  // namespace velomir::shell::gtk
