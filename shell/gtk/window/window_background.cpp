#include "shell/gtk/window/window_background.hpp"

#include "shell/gtk/core/glib_ptr.hpp"

namespace velomir::shell::gtk {

namespace {

// A class of its own, so the colour goes to this window alone and wins over the
// theme's window background, light or dark.
constexpr char kBackgroundClass[] = "velomir-page-background";

}  // namespace

bool paint_window_background(GtkWindow* window, WebKitWebView* webview, const std::string& color) {
  GdkRGBA rgba;
  if (!gdk_rgba_parse(&rgba, color.c_str())) return false;
  // The engine's own background shows until the page paints.
  webkit_web_view_set_background_color(webview, &rgba);

  GCharPtr serialized(gdk_rgba_to_string(&rgba));
  std::string css = std::string("window.") + kBackgroundClass + " { background-color: " + serialized.get() + "; }";
  GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1);
  gtk_style_context_add_provider_for_display(gtk_widget_get_display(GTK_WIDGET(window)),
                                             GTK_STYLE_PROVIDER(provider.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_widget_add_css_class(GTK_WIDGET(window), kBackgroundClass);
  return true;
}

}  // namespace velomir::shell::gtk
