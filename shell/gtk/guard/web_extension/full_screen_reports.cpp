// The engine fires the change after the window went full screen, at the element and on
// through its document, for every way in (the page's request, a video's own control);
// an event a page fires itself is not trusted and not reported. What is full screen is
// read in our world, where page scripts can't change what the engine's getters answer.
#include "shell/gtk/guard/web_extension/full_screen_reports.hpp"

#include "shell/gtk/core/page_asker_messages.hpp"

namespace velomir::shell::gtk {

namespace {

constexpr const char* kChangeEvents[] = {"fullscreenchange", "webkitfullscreenchange"};

// Whether an element of this document itself fills the screen, rather than a frame
// whose own document's element does.
constexpr char kOwnElementFullScreen[] = R"JS((() => {
  const element = document.fullscreenElement || document.webkitFullscreenElement;
  return !!element && !(element instanceof HTMLIFrameElement || element instanceof HTMLFrameElement ||
      element instanceof HTMLObjectElement || element instanceof HTMLEmbedElement);
})())JS";

bool is_trusted(JSCValue* event) {
  if (!event || !jsc_value_is_object(event)) return false;
  JSCValue* trusted = jsc_value_object_get_property(event, "isTrusted");
  const bool is = trusted && jsc_value_to_boolean(trusted);
  if (trusted) g_object_unref(trusted);
  return is;
}

void on_change(JSCValue* event, gpointer data) {
  if (!is_trusted(event)) return;
  JSCValue* own = jsc_context_evaluate(jsc_context_get_current(), kOwnElementFullScreen, -1);
  const bool full_screen = own && jsc_value_to_boolean(own);
  if (own) g_object_unref(own);
  if (!full_screen) return;
  const auto* asker = static_cast<const FrameAsker*>(data);
  send_to_view(asker->page_id,
               webkit_user_message_new(kFullScreenAskerMessage,
                                       g_variant_new(kFullScreenAskerFormat, asker->origin.c_str(),
                                                     asker->address.c_str(),
                                                     static_cast<gboolean>(asker->top_document))));
}

}  // namespace

void report_full_screen(const FrameWorlds& worlds, const FrameAsker& asker) {
  JSCValue* window = jsc_context_get_global_object(worlds.own);
  JSCValue* document = jsc_value_object_get_property(window, "document");
  if (document && jsc_value_is_object(document)) {
    for (const char* name : kChangeEvents) {
      // Each listener owns its copy of the asker; it goes with the document.
      JSCValue* listener = jsc_value_new_function(
          worlds.own, nullptr, G_CALLBACK(on_change), new FrameAsker(asker),
          [](gpointer data) { delete static_cast<FrameAsker*>(data); }, G_TYPE_NONE, 1, JSC_TYPE_VALUE);
      JSCValue* result = jsc_value_object_invoke_method(document, "addEventListener", G_TYPE_STRING, name,
                                                        JSC_TYPE_VALUE, listener, G_TYPE_BOOLEAN, TRUE, G_TYPE_NONE);
      if (result) g_object_unref(result);
      g_object_unref(listener);
    }
  }
  if (document) g_object_unref(document);
  g_object_unref(window);
}

}  // namespace velomir::shell::gtk
