#include "shell/gtk/window/user_print.hpp"

#include "shell/gtk/core/glib_ptr.hpp"

namespace velomir::shell::gtk {

namespace {

// Set on the web view from the request until its dialog has closed.
constexpr char kUserPrintKey[] = "velomir-user-print";

// The engine's dialog runs a loop of its own until it closes. Run from the main loop,
// not from inside the key or menu handler that asked, whose engine call would wait
// all that time.
gboolean run_print_dialog(gpointer data) {
  GObjectPtr<WebKitWebView> view(static_cast<WebKitWebView*>(data));
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view.get()));
  // The window may have closed before the dialog's turn came.
  if (GTK_IS_WINDOW(root)) {
    GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view.get()));
    // Cancelled or printing: either way the dialog is gone. Printing goes on by itself.
    (void)webkit_print_operation_run_dialog(operation.get(), GTK_WINDOW(root));
  }
  g_object_set_data(G_OBJECT(view.get()), kUserPrintKey, nullptr);
  return G_SOURCE_REMOVE;
}

}  // namespace

void print_for_user(WebKitWebView* view) {
  if (view == nullptr || g_object_get_data(G_OBJECT(view), kUserPrintKey) != nullptr) return;
  g_object_set_data(G_OBJECT(view), kUserPrintKey, GINT_TO_POINTER(1));
  // The reference keeps the view for the dialog, even if its window closes meanwhile.
  g_idle_add(run_print_dialog, g_object_ref(view));
}

}  // namespace velomir::shell::gtk
