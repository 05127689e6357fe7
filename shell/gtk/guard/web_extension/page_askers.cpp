// Why a world of our own: page scripts can't reach it, so the document's origin and the
// engine's own alert, confirm and prompt read there are the real ones, whatever the
// page has done to its own globals.
#include "shell/gtk/guard/web_extension/page_askers.hpp"

#include "shell/gtk/guard/web_extension/dialog_announcements.hpp"
#include "shell/gtk/guard/web_extension/full_screen_reports.hpp"

namespace velomir::shell::gtk {

namespace {

struct Askers {
  WebKitWebProcessExtension* extension = nullptr;
  WebKitScriptWorld* world = nullptr;
};

Askers* askers() {
  static Askers instance;  // one per web process, like the extension itself
  return &instance;
}

std::string text_of(JSCValue* value) {
  std::string text;
  if (value && jsc_value_is_string(value)) {
    char* chars = jsc_value_to_string(value);
    if (chars) text = chars;
    g_free(chars);
  }
  return text;
}

// The document's origin as the engine has it: inherited by a blank or srcdoc document
// from its creator, "null" for a sandboxed one.
std::string origin_of(JSCContext* own) {
  JSCValue* origin = jsc_context_evaluate(own, "self.origin", -1);
  std::string text = text_of(origin);
  if (origin) g_object_unref(origin);
  return text.empty() ? "null" : text;
}

// The page's world gets its window object before any of the document's scripts run,
// and again for each new document.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  JSCContext* page_context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCContext* own_context = webkit_frame_get_js_context_for_script_world(frame, askers()->world);
  if (page_context && own_context) {
    FrameAsker asker;
    asker.page_id = webkit_web_page_get_id(page);
    asker.origin = origin_of(own_context);
    const char* address = webkit_frame_get_uri(frame);
    asker.address = address ? address : "";
    asker.top_document = webkit_frame_is_main_frame(frame);
    const FrameWorlds worlds{page_context, own_context};
    announce_dialogs(worlds, asker);
    report_full_screen(worlds, asker);
  }
  if (page_context) g_object_unref(page_context);
  if (own_context) g_object_unref(own_context);
}

}  // namespace

void report_page_askers(WebKitWebProcessExtension* extension) {
  askers()->extension = extension;
  askers()->world = webkit_script_world_new();
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}

void send_to_view(guint64 page_id, WebKitUserMessage* message) {
  // Floating: the call below takes it, and a message never sent is sunk and freed here.
  g_object_ref_sink(message);
  WebKitWebPage* page =
      askers()->extension ? webkit_web_process_extension_get_page(askers()->extension, page_id) : nullptr;
  if (page) webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
  g_object_unref(message);
}

}  // namespace velomir::shell::gtk
