// The find bar searches as the user types, case-insensitively and wrapping round the
// page; Enter and F3 go to the next match, Shift+Enter and Shift+F3 to the previous one,
// Escape closes the bar and clears the highlights.
#include "shell/gtk/window/find_bar.hpp"
#include "shell/texts.hpp"

namespace velomir::shell::gtk {

namespace {

constexpr char kFindBarKey[] = "velomir-find-bar";
// The engine stops counting here; pages with more matches say "meer dan".
constexpr unsigned kMaxMatches = 1000;
constexpr guint32 kFindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

struct FindBar {
  GtkWidget* bar;
  GtkWidget* entry;
  GtkWidget* count;
  WebKitWebView* webview;
  WebKitFindController* finder;  // a reference of the bar's own
};

void destroy_find_bar(gpointer data) {
  auto* bar = static_cast<FindBar*>(data);
  g_signal_handlers_disconnect_by_data(bar->finder, bar);
  g_object_unref(bar->finder);
  delete bar;
}

FindBar* find_bar_of(GtkWindow* window) {
  return static_cast<FindBar*>(g_object_get_data(G_OBJECT(window), kFindBarKey));
}

void show_count(FindBar& bar, const std::string& text) {
  gtk_label_set_text(GTK_LABEL(bar.count), text.c_str());
}

void search(FindBar& bar) {
  const char* text = gtk_editable_get_text(GTK_EDITABLE(bar.entry));
  if (!text || !*text) {
    webkit_find_controller_search_finish(bar.finder);
    show_count(bar, "");
    return;
  }
  webkit_find_controller_count_matches(bar.finder, text, kFindOptions, kMaxMatches);
  webkit_find_controller_search(bar.finder, text, kFindOptions, kMaxMatches);
}

void step(FindBar& bar, bool backward) {
  const char* text = gtk_editable_get_text(GTK_EDITABLE(bar.entry));
  if (!text || !*text) return;
  // After the page changed or the bar was closed the controller has no search to step
  // through; starting one finds the first match.
  if (g_strcmp0(webkit_find_controller_get_search_text(bar.finder), text) != 0) {
    search(bar);
  } else if (backward) {
    webkit_find_controller_search_previous(bar.finder);
  } else {
    webkit_find_controller_search_next(bar.finder);
  }
}

void on_search_changed(GtkSearchEntry*, gpointer data) { search(*static_cast<FindBar*>(data)); }
void on_activate(GtkSearchEntry*, gpointer data) { step(*static_cast<FindBar*>(data), false); }
void on_next(GtkWidget*, gpointer data) { step(*static_cast<FindBar*>(data), false); }
void on_previous(GtkWidget*, gpointer data) { step(*static_cast<FindBar*>(data), true); }

void on_counted(WebKitFindController*, guint matches, gpointer data) {
  show_count(*static_cast<FindBar*>(data), match_count_text(matches));
}
void on_failed(WebKitFindController*, gpointer data) {
  show_count(*static_cast<FindBar*>(data), match_count_text(0));
}

// However the bar closes (Escape, its close button, the window's keys), the page loses
// its highlights and gets the keyboard back.
void on_search_mode(GObject*, GParamSpec*, gpointer data) {
  auto* bar = static_cast<FindBar*>(data);
  if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar->bar))) return;
  // Hidden outright, so the closed bar takes no room, not even in the window's
  // minimum size.
  gtk_widget_set_visible(bar->bar, FALSE);
  webkit_find_controller_search_finish(bar->finder);
  gtk_widget_grab_focus(GTK_WIDGET(bar->webview));
}

// Shift+Enter in the entry: the previous match, as in browsers.
gboolean on_entry_key(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                      gpointer data) {
  if ((keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter) && (state & GDK_SHIFT_MASK)) {
    step(*static_cast<FindBar*>(data), true);
    return TRUE;
  }
  return FALSE;
}

GtkWidget* icon_button(const char* icon, const char* tooltip, GCallback clicked, FindBar* bar) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, tooltip, -1);
  g_signal_connect(button, "clicked", clicked, bar);
  return button;
}

void on_close_clicked(GtkWidget* button, gpointer) {
  close_find_bar(GTK_WINDOW(gtk_widget_get_root(button)));
}

}  // namespace

std::string match_count_text(unsigned matches) { return texts::find_matches(matches, kMaxMatches); }

GtkWidget* add_find_bar(GtkWindow* window, WebKitWebView* webview, GtkWidget* content) {
  auto* bar = new FindBar{};
  bar->webview = webview;
  bar->finder = WEBKIT_FIND_CONTROLLER(g_object_ref(webkit_web_view_get_find_controller(webview)));

  bar->entry = gtk_search_entry_new();
  g_object_set(bar->entry, "placeholder-text", texts::kFindPlaceholder, nullptr);
  gtk_accessible_update_property(GTK_ACCESSIBLE(bar->entry), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 texts::kFindPlaceholder, -1);
  gtk_widget_set_size_request(bar->entry, 220, -1);
  bar->count = gtk_label_new("");
  gtk_widget_add_css_class(bar->count, "dim-label");
  gtk_accessible_update_property(GTK_ACCESSIBLE(bar->count), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 texts::kFindMatchCount, -1);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_append(GTK_BOX(row), bar->entry);
  GtkWidget* arrows = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_add_css_class(arrows, "linked");
  gtk_box_append(GTK_BOX(arrows),
                 icon_button("go-up-symbolic", texts::kFindPrevious, G_CALLBACK(on_previous), bar));
  gtk_box_append(GTK_BOX(arrows),
                 icon_button("go-down-symbolic", texts::kFindNext, G_CALLBACK(on_next), bar));
  gtk_box_append(GTK_BOX(row), arrows);
  gtk_box_append(GTK_BOX(row), bar->count);
  GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic");
  gtk_widget_set_tooltip_text(close, texts::kClose);
  gtk_accessible_update_property(GTK_ACCESSIBLE(close), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 texts::kFindClose, -1);
  gtk_widget_add_css_class(close, "flat");
  g_signal_connect(close, "clicked", G_CALLBACK(on_close_clicked), nullptr);
  gtk_box_append(GTK_BOX(row), close);

  bar->bar = gtk_search_bar_new();
  gtk_search_bar_set_child(GTK_SEARCH_BAR(bar->bar), row);
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar->bar), GTK_EDITABLE(bar->entry));
  // The bar appears at once rather than sliding in: while it slides, its entry isn't
  // ready for keys, and the first letter typed right after Ctrl+F was lost.
  GtkWidget* revealer = gtk_widget_get_first_child(bar->bar);
  if (revealer && GTK_IS_REVEALER(revealer)) {
    gtk_revealer_set_transition_type(GTK_REVEALER(revealer), GTK_REVEALER_TRANSITION_TYPE_NONE);
  }

  g_signal_connect(bar->entry, "search-changed", G_CALLBACK(on_search_changed), bar);
  g_signal_connect(bar->entry, "activate", G_CALLBACK(on_activate), bar);
  g_signal_connect(bar->entry, "next-match", G_CALLBACK(on_activate), bar);
  g_signal_connect(bar->entry, "previous-match", G_CALLBACK(on_previous), bar);
  g_signal_connect(bar->bar, "notify::search-mode-enabled", G_CALLBACK(on_search_mode), bar);
  GtkEventController* keys = gtk_event_controller_key_new();
  g_signal_connect(keys, "key-pressed", G_CALLBACK(on_entry_key), bar);
  // Before the entry's text field, which takes Return (shifted or not) as "activate".
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(bar->entry, keys);
  g_signal_connect(bar->finder, "counted-matches", G_CALLBACK(on_counted), bar);
  g_signal_connect(bar->finder, "failed-to-find-text", G_CALLBACK(on_failed), bar);

  gtk_widget_set_visible(bar->bar, FALSE);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(column), bar->bar);
  gtk_widget_set_vexpand(content, TRUE);
  gtk_box_append(GTK_BOX(column), content);
  // The window's minimum size stays what it was: an open bar takes its room from the
  // page rather than making the window taller.
  int min_width = -1, min_height = -1;
  gtk_widget_get_size_request(content, &min_width, &min_height);
  gtk_widget_set_size_request(column, min_width, min_height);
  gtk_widget_set_size_request(content, -1, -1);
  g_object_set_data_full(G_OBJECT(window), kFindBarKey, bar, destroy_find_bar);
  return column;
}

bool open_find_bar(GtkWindow* window) {
  FindBar* bar = find_bar_of(window);
  if (!bar) return false;
  gtk_widget_set_visible(bar->bar, TRUE);
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar->bar), TRUE);
  gtk_widget_grab_focus(bar->entry);
  gtk_editable_select_region(GTK_EDITABLE(bar->entry), 0, -1);
  return true;
}

bool find_again(GtkWindow* window, bool backward) {
  FindBar* bar = find_bar_of(window);
  if (!bar || !gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar->bar))) return false;
  step(*bar, backward);
  return true;
}

bool close_find_bar(GtkWindow* window) {
  FindBar* bar = window ? find_bar_of(window) : nullptr;
  if (!bar || !gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar->bar))) return false;
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar->bar), FALSE);
  return true;
}

}  // namespace velomir::shell::gtk
