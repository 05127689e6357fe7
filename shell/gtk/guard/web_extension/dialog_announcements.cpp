// How the announcement is tied to its dialog: the page's alert (confirm, prompt) is a
// native function of ours. It turns its arguments into text first (a page's toString
// runs there, and may call other dialogs), then sends the announcement and at once
// calls the engine's own function for the same window, read in our world where page
// scripts can't replace it. Nothing of the page runs in between, and the announcement
// goes over the same connection as the engine's dialog request, ahead of it. A dialog
// that comes any other way comes unannounced, and the UI process refuses it.
//
// The engine's function is held weakly: it lives as long as the document's window in
// our world, and a call through a window that is gone does nothing, as the engine's
// own does for a window whose document has gone.
#include "shell/gtk/guard/web_extension/dialog_announcements.hpp"

#include <string>
#include <vector>

#include "shell/gtk/core/page_asker_messages.hpp"

namespace velomir::shell::gtk {

namespace {

struct Dialog {
  const char* name;  // the window's function, and the kind in the announcement
  guint texts;       // how many of its arguments are text
};

constexpr Dialog kDialogs[] = {{kAlertKind, 1}, {kConfirmKind, 1}, {kPromptKind, 2}};

struct Announcing {
  const Dialog* dialog;
  FrameAsker asker;
  JSCWeakValue* engine_function;
};

void free_announcing(gpointer data) {
  auto* announcing = static_cast<Announcing*>(data);
  g_object_unref(announcing->engine_function);
  delete announcing;
}

// The arguments as the engine's function would take them (Web IDL): text, an absent or
// undefined optional one as "" (alert's one argument, when given, is never optional).
// False when turning one into text threw: the exception goes back to the caller.
bool texts_of(const Announcing& announcing, GPtrArray* arguments, std::vector<std::string>& texts) {
  for (guint i = 0; i < announcing.dialog->texts; ++i) {
    JSCValue* argument = i < arguments->len ? static_cast<JSCValue*>(g_ptr_array_index(arguments, i)) : nullptr;
    const bool optional = announcing.dialog->name != std::string_view(kAlertKind);
    if (!argument || (optional && jsc_value_is_undefined(argument))) {
      texts.emplace_back();
      continue;
    }
    char* text = jsc_value_to_string(argument);
    if (!text) return false;
    texts.emplace_back(text);
    g_free(text);
  }
  return true;
}

JSCValue* call_engine_function(JSCValue* function, const std::vector<std::string>& texts) {
  if (texts.size() == 2) {
    return jsc_value_function_call(function, G_TYPE_STRING, texts[0].c_str(), G_TYPE_STRING, texts[1].c_str(),
                                   G_TYPE_NONE);
  }
  return jsc_value_function_call(function, G_TYPE_STRING, texts[0].c_str(), G_TYPE_NONE);
}

// The answer in the caller's world: nothing, a yes or no, or a text or null.
JSCValue* answer_for_caller(const Announcing& announcing, JSCValue* answer) {
  JSCContext* caller = jsc_context_get_current();
  const std::string_view name = announcing.dialog->name;
  if (name == kConfirmKind) return jsc_value_new_boolean(caller, answer && jsc_value_to_boolean(answer));
  if (name == kPromptKind && answer && jsc_value_is_string(answer)) {
    char* text = jsc_value_to_string(answer);
    JSCValue* value = jsc_value_new_string(caller, text);
    g_free(text);
    return value;
  }
  if (name == kPromptKind) return jsc_value_new_null(caller);
  return jsc_value_new_undefined(caller);
}

JSCValue* on_dialog_call(GPtrArray* arguments, gpointer data) {
  auto* announcing = static_cast<Announcing*>(data);
  std::vector<std::string> texts;
  if (!texts_of(*announcing, arguments, texts)) return jsc_value_new_undefined(jsc_context_get_current());
  JSCValue* engine_function = jsc_weak_value_get_value(announcing->engine_function);
  JSCValue* answer = nullptr;
  if (engine_function) {
    const FrameAsker& asker = announcing->asker;
    send_to_view(asker.page_id,
                 webkit_user_message_new(kDialogAnnouncedMessage,
                                         g_variant_new(kDialogAnnouncedFormat, announcing->dialog->name,
                                                       asker.origin.c_str(), asker.address.c_str(),
                                                       static_cast<gboolean>(asker.top_document))));
    answer = call_engine_function(engine_function, texts);
    send_to_view(asker.page_id, webkit_user_message_new(kDialogReturnedMessage, nullptr));
    g_object_unref(engine_function);
  }
  JSCValue* value = answer_for_caller(*announcing, answer);
  if (answer) g_object_unref(answer);
  return value;
}

}  // namespace

void announce_dialogs(const FrameWorlds& worlds, const FrameAsker& asker) {
  JSCValue* own_window = jsc_context_get_global_object(worlds.own);
  JSCValue* page_window = jsc_context_get_global_object(worlds.page);
  for (const Dialog& dialog : kDialogs) {
    JSCValue* engine_function = jsc_value_object_get_property(own_window, dialog.name);
    if (engine_function && jsc_value_is_function(engine_function)) {
      auto* announcing = new Announcing{&dialog, asker, jsc_weak_value_new(engine_function)};
      JSCValue* function = jsc_value_new_function_variadic(worlds.page, dialog.name, G_CALLBACK(on_dialog_call),
                                                           announcing, free_announcing, JSC_TYPE_VALUE);
      // As the engine's own is: writable, enumerable, configurable.
      jsc_value_object_define_property_data(
          page_window, dialog.name,
          static_cast<JSCValuePropertyFlags>(JSC_VALUE_PROPERTY_CONFIGURABLE | JSC_VALUE_PROPERTY_ENUMERABLE |
                                             JSC_VALUE_PROPERTY_WRITABLE),
          function);
      g_object_unref(function);
    }
    if (engine_function) g_object_unref(engine_function);
  }
  g_object_unref(page_window);
  g_object_unref(own_window);
}

}  // namespace velomir::shell::gtk
