// The listeners live in a script world of our own, so page scripts can't see, remove or
// call them. They listen on the top document's window in the capture phase, added
// before any script of the page runs, so they hear of a press before any handler of the
// page can act on it (and open a window). Events a page dispatches itself are not
// trusted and are not reported. A press inside a frame is dispatched in the frame's
// own document and never reaches the top document's window.
//
// The report goes over the page's own connection to the UI process, ahead of anything
// the page's handlers ask for afterwards, so it arrives before their requests do.
#include "shell/gtk/guard/web_extension/top_document_presses.hpp"

#include "shell/gtk/core/top_document_press.hpp"

namespace velomir::shell::gtk {

namespace {

constexpr const char* kPressEvents[] = {"mousedown", "keydown", "touchstart"};

struct Watch {
  WebKitWebProcessExtension* extension = nullptr;
  WebKitScriptWorld* world = nullptr;
};

Watch* watch() {
  static Watch instance;  // one per web process, like the extension itself
  return &instance;
}

void on_press(JSCValue* event, gpointer page_id_data) {
  if (!event || !jsc_value_is_object(event)) return;
  JSCValue* trusted = jsc_value_object_get_property(event, "isTrusted");
  const bool is_trusted = trusted && jsc_value_to_boolean(trusted);
  if (trusted) g_object_unref(trusted);
  if (!is_trusted) return;
  auto page_id = static_cast<guint64>(GPOINTER_TO_SIZE(page_id_data));
  WebKitWebPage* page = webkit_web_process_extension_get_page(watch()->extension, page_id);
  if (!page) return;
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kTopDocumentPressMessage, nullptr),
                                       nullptr, nullptr, nullptr);
}

void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, watch()->world);
  if (!context) return;
  JSCValue* global = jsc_context_get_global_object(context);
  gpointer page_id = GSIZE_TO_POINTER(static_cast<gsize>(webkit_web_page_get_id(page)));
  JSCValue* listener = jsc_value_new_function(context, nullptr, G_CALLBACK(on_press), page_id, nullptr,
                                              G_TYPE_NONE, 1, JSC_TYPE_VALUE);
  for (const char* name : kPressEvents) {
    JSCValue* result = jsc_value_object_invoke_method(global, "addEventListener", G_TYPE_STRING, name,
                                                      JSC_TYPE_VALUE, listener, G_TYPE_BOOLEAN, TRUE,
                                                      G_TYPE_NONE);
    if (result) g_object_unref(result);
  }
  g_object_unref(listener);
  g_object_unref(global);
  g_object_unref(context);
}

}  // namespace

void report_top_document_presses(WebKitWebProcessExtension* extension) {
  watch()->extension = extension;
  watch()->world = webkit_script_world_new();
  // Every new document of the main world (each navigation) gets its listeners.
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}

}  // namespace velomir::shell::gtk
