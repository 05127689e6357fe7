#include "shell/gtk/window/full_screen_notice.hpp"

#include <string>
#include <utility>

#include "shell/gtk/core/glib_ptr.hpp"
#include "shell/gtk/core/page_asker_messages.hpp"
#include "shell/gtk/core/webkit_window.hpp"
#include "shell/page_asker.hpp"
#include "shell/texts.hpp"

namespace velomir::shell::gtk {

namespace {

constexpr guint kShownSeconds = 4;
// How close to the top the pointer must come: a full-screen window's edge is the
// screen's, which the pointer can't pass.
constexpr double kTopEdge = 2.0;
constexpr char kNoticeKey[] = "velomir-full-screen-notice";
constexpr char kStyleKey[] = "velomir-full-screen-notice-style";
// Dark and opaque whatever the page shows, so it reads over any page; whose it is
// stands out on a field of its own.
constexpr char kNoticeCss[] =
    ".velomir-full-screen-notice { background-color: #1c2430; color: #ffffff; border-radius: 12px;"
    " padding: 12px 20px; }\n"
    ".velomir-full-screen-owner { background-color: #2e3b4e; border-radius: 6px; padding: 2px 8px; }";

struct Notice {
  GtkWidget* box = nullptr;
  GtkWidget* owner = nullptr;
  bool page_full_screen = false;
  bool at_top_edge = false;
  guint hide_source = 0;
};

void stop_timer(Notice& notice) {
  if (notice.hide_source) g_source_remove(std::exchange(notice.hide_source, 0));
}

gboolean hide_later(gpointer data) {
  auto* notice = static_cast<Notice*>(data);
  notice->hide_source = 0;
  gtk_widget_set_visible(notice->box, FALSE);
  return G_SOURCE_REMOVE;
}

void show_for_a_while(Notice& notice) {
  gtk_widget_set_visible(notice.box, TRUE);
  stop_timer(notice);
  notice.hide_source = g_timeout_add_seconds(kShownSeconds, hide_later, &notice);
}

gboolean on_enter(WebKitWebView*, gpointer data) {
  auto* notice = static_cast<Notice*>(data);
  notice->page_full_screen = true;
  // Whose it is follows from the page's process once the page is full screen; until
  // then, only the way out.
  gtk_label_set_text(GTK_LABEL(notice->owner), "");
  gtk_widget_set_visible(notice->owner, FALSE);
  show_for_a_while(*notice);
  return FALSE;  // the engine goes on and makes the window full screen
}

gboolean on_leave(WebKitWebView*, gpointer data) {
  auto* notice = static_cast<Notice*>(data);
  notice->page_full_screen = false;
  stop_timer(*notice);
  gtk_widget_set_visible(notice->box, FALSE);
  return FALSE;
}

gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), kFullScreenAskerMessage) != 0) return FALSE;
  auto* notice = static_cast<Notice*>(data);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!notice->page_full_screen || !parameters ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kFullScreenAskerFormat))) {
    return TRUE;
  }
  const char* origin = nullptr;
  const char* address = nullptr;
  gboolean top = FALSE;
  g_variant_get(parameters, "(&s&sb)", &origin, &address, &top);  // borrowed
  const std::string owner = full_screen_owner(PageAsker{origin, address, top != FALSE});
  gtk_label_set_text(GTK_LABEL(notice->owner), owner.c_str());
  gtk_widget_set_visible(notice->owner, TRUE);
  show_for_a_while(*notice);
  return TRUE;
}

void on_motion(GtkEventControllerMotion*, double, double y, gpointer data) {
  auto* notice = static_cast<Notice*>(data);
  const bool at_top = notice->page_full_screen && y <= kTopEdge;
  if (at_top && !notice->at_top_edge && !gtk_widget_get_visible(notice->box)) show_for_a_while(*notice);
  notice->at_top_edge = at_top;
}

void add_style(GtkWidget* widget) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  if (g_object_get_data(G_OBJECT(display), kStyleKey)) return;
  GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), kNoticeCss, -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data(G_OBJECT(display), kStyleKey, GINT_TO_POINTER(1));
}

GtkWidget* notice_box(Notice& notice) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_widget_add_css_class(box, "velomir-full-screen-notice");
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_START);
  gtk_widget_set_margin_top(box, 24);
  // It only tells: pointer and keys go on to the page beneath.
  gtk_widget_set_can_target(box, FALSE);
  gtk_widget_set_can_focus(box, FALSE);
  notice.owner = gtk_label_new(nullptr);
  gtk_widget_add_css_class(notice.owner, "heading");
  gtk_widget_add_css_class(notice.owner, "velomir-full-screen-owner");
  gtk_widget_set_halign(notice.owner, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(box), notice.owner);
  gtk_box_append(GTK_BOX(box), gtk_label_new(texts::kLeaveFullScreen));
  gtk_widget_set_visible(box, FALSE);
  add_style(box);
  return box;
}

}  // namespace

GtkWidget* add_full_screen_notice(WebkitWindow& window) {
  auto* notice = new Notice{};
  GtkWidget* overlay = gtk_overlay_new();
  gtk_overlay_set_child(GTK_OVERLAY(overlay), GTK_WIDGET(window.webview));
  notice->box = notice_box(*notice);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), notice->box);
  // With the web view, whose handlers use it; the overlay holds the web view until it
  // goes itself, and its pointer watch with it.
  g_object_set_data_full(G_OBJECT(window.webview), kNoticeKey, notice, [](gpointer data) {
    auto* ending = static_cast<Notice*>(data);
    stop_timer(*ending);
    delete ending;
  });
  g_signal_connect(window.webview, "enter-fullscreen", G_CALLBACK(on_enter), notice);
  g_signal_connect(window.webview, "leave-fullscreen", G_CALLBACK(on_leave), notice);
  g_signal_connect(window.webview, "user-message-received", G_CALLBACK(on_message), notice);
  GtkEventController* motion = gtk_event_controller_motion_new();
  gtk_event_controller_set_propagation_phase(motion, GTK_PHASE_CAPTURE);
  g_signal_connect(motion, "motion", G_CALLBACK(on_motion), notice);
  gtk_widget_add_controller(overlay, motion);
  return overlay;
}

}  // namespace velomir::shell::gtk
