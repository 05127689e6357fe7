/*
 * Builds a header bar with the page's title above a row of security icon and host, and refreshes
 * it when the web view's address or title changes. The header owns a small record of the widgets
 * as object data, and the signal handler, which is handed the header, finds them through it. One
 * direct update at the end of the setup fills the bar, since the signals tell only of later
 * changes. The labels and the window's own title parse the address with the same helper, so they
 * name the same host.
 */
#include "shell/gtk/window/app_window_title.hpp"

#include "shell/page_text.hpp"
#include "url/url.hpp"

namespace velomir::shell::gtk {

namespace {

constexpr const char* kSecureIcon = "channel-secure-symbolic";
constexpr const char* kInsecureIcon = "dialog-warning-symbolic";
constexpr const char* kSeparator = " \u2014 ";

// Borrowed pointers: deleting this record frees none of the widgets.
struct TitleWidgets {
  GtkWindow* window;
  GtkLabel* title;
  GtkLabel* host;
  GtkImage* security;
};

struct Location {
  std::string host;    // with the port when it isn't the scheme's own
  std::string scheme;
};

// A null or unparsable address gives two empty strings. One that parses without a host still gives
// its scheme, so callers test the two apart.
Location location_of(const char* uri) {
  Result<url::Url> parsed = url::parse(uri ? uri : "");
  if (!parsed) return {};
  return {parsed->host ? parsed->host_and_port() : std::string(), parsed->scheme};
}

void update(WebKitWebView* webview, TitleWidgets& widgets) {
  const char* uri = webkit_web_view_get_uri(webview);
  const char* page_title = webkit_web_view_get_title(webview);
  const Location location = location_of(uri);
  const std::string title = page_title ? page_title : "";
  const std::string shown = isolate_page_text(title);
  gtk_label_set_text(widgets.title, shown.c_str());
  gtk_widget_set_visible(GTK_WIDGET(widgets.title), !shown.empty());
  // With no host to show, the whole address stands in its place, or nothing when there is none
  // yet.
  gtk_label_set_text(widgets.host, location.host.empty() ? (uri ? uri : "") : location.host.c_str());
  if (location.scheme == "https") {
    gtk_image_set_from_icon_name(widgets.security, kSecureIcon);
  } else if (location.scheme == "http") {
    gtk_image_set_from_icon_name(widgets.security, kInsecureIcon);
  } else {
    // Clears the icon an earlier page left: going from https to a blank page must not keep the
    // lock.
    gtk_image_clear(widgets.security);
  }
  gtk_widget_set_visible(GTK_WIDGET(widgets.security), location.scheme == "https" || location.scheme == "http");
  // Takes the raw title, as location_title isolates it itself; passing the shown text would
  // isolate it twice.
  gtk_window_set_title(widgets.window, location_title(title, uri ? uri : "").c_str());
}

constexpr const char* kWidgetsKey = "velomir-title-widgets";

void on_changed(WebKitWebView* webview, GParamSpec*, gpointer header) {
  auto* widgets = static_cast<TitleWidgets*>(g_object_get_data(G_OBJECT(header), kWidgetsKey));
  if (widgets) update(webview, *widgets);
}

}  // namespace

std::string location_title(const std::string& title, const std::string& uri) {
  const Location location = location_of(uri.c_str());
  // Refers to one of two strings that outlive it, without a copy.
  const std::string& where = location.host.empty() ? uri : location.host;
  // Isolated, the page's text can't reorder or swallow the host after it.
  const std::string shown = isolate_page_text(title);
  // Title "Inbox" at host example.com gives both with the separator between; an empty title gives
  // the host alone, without a separator.
  if (shown.empty()) return where;
  if (where.empty()) return shown;
  return shown + kSeparator + where;
}

void show_location_in_title(GtkWindow* window, WebKitWebView* webview) {
  GtkWidget* title = gtk_label_new(nullptr);
  gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
  gtk_label_set_single_line_mode(GTK_LABEL(title), TRUE);
  gtk_widget_add_css_class(title, "title");
  GtkWidget* host = gtk_label_new(nullptr);
  // The host is what matters: it is cut at its start, never its end, when short of room.
  gtk_label_set_ellipsize(GTK_LABEL(host), PANGO_ELLIPSIZE_START);
  gtk_label_set_single_line_mode(GTK_LABEL(host), TRUE);
  gtk_widget_add_css_class(host, "subtitle");
  GtkWidget* security = gtk_image_new();

  GtkWidget* host_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_set_halign(host_row, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(host_row), security);
  gtk_box_append(GTK_BOX(host_row), host);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(column), title);
  gtk_box_append(GTK_BOX(column), host_row);

  GtkWidget* header = gtk_header_bar_new();
  gtk_header_bar_set_title_widget(GTK_HEADER_BAR(header), column);
  gtk_window_set_titlebar(window, header);

  auto* widgets = new TitleWidgets{window, GTK_LABEL(title), GTK_LABEL(host), GTK_IMAGE(security)};
  // Ties the record's life to the header's: the lambda deletes it when the header is finalized or
  // the key is set anew.
  g_object_set_data_full(G_OBJECT(header), kWidgetsKey, widgets,
                         [](gpointer data) { delete static_cast<TitleWidgets*>(data); });
  // The handlers go with the header: they must not outlive the widgets they update.
  g_signal_connect_object(webview, "notify::uri", G_CALLBACK(on_changed), header, G_CONNECT_DEFAULT);
  g_signal_connect_object(webview, "notify::title", G_CALLBACK(on_changed), header, G_CONNECT_DEFAULT);
  update(webview, *widgets);
}

}  // namespace velomir::shell::gtk
