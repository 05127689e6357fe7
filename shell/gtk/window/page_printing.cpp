#include "shell/gtk/window/page_printing.hpp"

#include <memory>
#include <string>

#include "shell/app_core.hpp"
#include "shell/gtk/core/webkit_window.hpp"

namespace velomir::shell::gtk {

namespace {

// A window for callbacks that may come after it has gone: the one still open under its
// label, if it is the same window.
struct WindowRef {
  std::weak_ptr<detail::AppCore> app;
  std::string label;
  const detail::WindowCore* window = nullptr;

  explicit WindowRef(const WebkitWindow& of) : app(of.app), label(of.label), window(&of) {}
  WebkitWindow* get() const {
    auto core = app.lock();
    std::shared_ptr<detail::WindowCore> open = core ? core->window_labelled(label) : nullptr;
    return open.get() == window ? &webkit_window(*open) : nullptr;
  }
};

void on_print_operation_gone(gpointer data, GObject*) {
  std::unique_ptr<WindowRef> ref(static_cast<WindowRef*>(data));
  if (WebkitWindow* window = ref->get()) window->activation.print_closed();
}

// Answering TRUE handles the request: no dialog. An admitted dialog counts as open until
// the engine lets go of its operation, at once when the user cancels, or once what they
// printed has gone to the printer.
gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  auto* window = static_cast<WebkitWindow*>(data);
  if (!window->activation.may_print()) return TRUE;
  g_object_weak_ref(G_OBJECT(operation), on_print_operation_gone, new WindowRef(*window));
  return FALSE;
}

}  // namespace

void watch_page_printing(WebkitWindow& window) {
  g_signal_connect(window.webview, "print", G_CALLBACK(on_print), &window);
}

}  // namespace velomir::shell::gtk
