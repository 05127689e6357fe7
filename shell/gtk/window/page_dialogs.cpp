// The engine's side of a page's dialogs: its script-dialog request, held until the user
// answers, and the web process's announcements of who asked (see
// guard/web_extension/dialog_announcements.cpp). While a dialog is shown the page
// waits for it, and the web view takes no input.
#include "shell/gtk/window/page_dialogs.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell/gtk/core/page_asker_messages.hpp"
#include "shell/gtk/core/webkit_app.hpp"
#include "shell/gtk/core/webkit_window.hpp"
#include "shell/gtk/window/close_request.hpp"
#include "shell/gtk/window/page_dialog_window.hpp"
#include "shell/page_dialog_turns.hpp"
#include "shell/page_message.hpp"

namespace velomir::shell::gtk {

namespace {

constexpr char kDialogsKey[] = "velomir-page-dialogs";

struct PageDialogs {
  // Null once the window or its web view goes (whichever first): a dialog the engine
  // still asks for then is answered at once.
  WebkitWindow* window;
  PageDialogTurns turns;
  WebKitScriptDialog* asked = nullptr;  // held while it is shown
  GtkWindow* shown = nullptr;
};

std::optional<PageDialogKind> kind_of(WebKitScriptDialogType type) {
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return PageDialogKind::kAlert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return PageDialogKind::kConfirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return PageDialogKind::kPrompt;
    default:
      return std::nullopt;  // beforeunload: the window's close asks that
  }
}

std::optional<PageDialogKind> kind_named(const char* name) {
  const std::string_view kind = name ? name : "";
  if (kind == kAlertKind) return PageDialogKind::kAlert;
  if (kind == kConfirmKind) return PageDialogKind::kConfirm;
  if (kind == kPromptKind) return PageDialogKind::kPrompt;
  return std::nullopt;
}

void answer(PageDialogs& dialogs, const PageAnswer& answer) {
  dialogs.shown = nullptr;
  dialogs.turns.answered();
  if (WebKitScriptDialog* asked = std::exchange(dialogs.asked, nullptr)) {
    if (answer.accepted) {
      if (webkit_script_dialog_get_dialog_type(asked) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
        webkit_script_dialog_confirm_set_confirmed(asked, TRUE);
      } else if (webkit_script_dialog_get_dialog_type(asked) == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        webkit_script_dialog_prompt_set_text(asked, answer.text.c_str());
      }
    }
    webkit_script_dialog_close(asked);
    webkit_script_dialog_unref(asked);
  }
  if (WebKitWebView* webview = dialogs.window ? dialogs.window->webview : nullptr) {
    gtk_widget_set_sensitive(GTK_WIDGET(webview), TRUE);
    gtk_widget_grab_focus(GTK_WIDGET(webview));
  }
}

void end_shown(PageDialogs& dialogs) {
  if (dialogs.shown) end_page_dialog(dialogs.shown);
}

// Returning TRUE without holding the request answers it at once: an alert returns, a
// confirm is false, a prompt null.
gboolean on_script_dialog(WebKitWebView* webview, WebKitScriptDialog* asked, gpointer data) {
  auto* dialogs = static_cast<PageDialogs*>(data);
  std::optional<PageDialogKind> kind = kind_of(webkit_script_dialog_get_dialog_type(asked));
  if (!kind) return FALSE;
  if (!dialogs->window || !dialogs->window->window) return TRUE;
  std::optional<PageAsker> asker = dialogs->turns.arrived(*kind, dialogs->window->activation.presses());
  if (!asker) return TRUE;
  PageQuestion question{*kind, dialog_heading(*asker), page_dialog_message(webkit_script_dialog_get_message(asked)),
                        ""};
  if (*kind == PageDialogKind::kPrompt) {
    const char* default_text = webkit_script_dialog_prompt_get_default_text(asked);
    question.default_text = default_text ? default_text : "";
  }
  dialogs->asked = webkit_script_dialog_ref(asked);
  gtk_widget_set_sensitive(GTK_WIDGET(webview), FALSE);
  WebkitWindow* window = dialogs->window;
  dialogs->shown = show_page_dialog(
      window->window, question, [dialogs](const PageAnswer& given) { answer(*dialogs, given); },
      // Ctrl+Q, as in the window: the app ends, every page asked (this one's dialog first).
      [app = std::weak_ptr<WebkitApp>(window->webkit_app())] {
        if (auto running = app.lock()) end_app(*running);
      });
  return TRUE;
}

gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* dialogs = static_cast<PageDialogs*>(data);
  const char* name = webkit_user_message_get_name(message);
  if (g_strcmp0(name, kDialogReturnedMessage) == 0) {
    dialogs->turns.returned();
    return TRUE;
  }
  if (g_strcmp0(name, kDialogAnnouncedMessage) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kDialogAnnouncedFormat))) return TRUE;
  const char* kind = nullptr;
  const char* origin = nullptr;
  const char* address = nullptr;
  gboolean top = FALSE;
  g_variant_get(parameters, "(&s&s&sb)", &kind, &origin, &address, &top);  // borrowed
  if (std::optional<PageDialogKind> announced = kind_named(kind)) {
    dialogs->turns.announced(*announced, PageAsker{origin, address, top != FALSE});
  }
  return TRUE;
}

// Before the close goes on: the page that waits for the dialog must be free to answer
// the close, and it can't hold the window open with more of them.
void closing(PageDialogs& dialogs) {
  if (dialogs.window) dialogs.turns.close_requested(dialogs.window->activation.presses());
  end_shown(dialogs);
}

PageDialogs* dialogs_of(gpointer webview) {
  return static_cast<PageDialogs*>(g_object_get_data(G_OBJECT(webview), kDialogsKey));
}

gboolean on_close_request(GtkWindow*, gpointer webview) {
  if (PageDialogs* dialogs = dialogs_of(webview)) closing(*dialogs);
  return FALSE;
}

void on_window_destroyed(GtkWidget*, gpointer webview) {
  if (PageDialogs* dialogs = dialogs_of(webview)) {
    end_shown(*dialogs);
    dialogs->window = nullptr;
  }
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* dialogs = static_cast<PageDialogs*>(data);
  end_shown(*dialogs);
  dialogs->turns.returned();
}

}  // namespace

void handle_page_dialogs(WebkitWindow& window) {
  auto* dialogs = new PageDialogs{&window};
  // With the web view, whose handlers use it.
  g_object_set_data_full(G_OBJECT(window.webview), kDialogsKey, dialogs, [](gpointer data) {
    auto* ending = static_cast<PageDialogs*>(data);
    ending->window = nullptr;  // GTK takes a window's web view before the window itself
    end_shown(*ending);
    delete ending;
  });
  g_signal_connect(window.webview, "script-dialog", G_CALLBACK(on_script_dialog), dialogs);
  g_signal_connect(window.webview, "user-message-received", G_CALLBACK(on_message), dialogs);
  g_signal_connect(window.webview, "web-process-terminated", G_CALLBACK(on_web_process_terminated), dialogs);
  // The web view may go before its window does: these go with it.
  g_signal_connect_object(window.window, "close-request", G_CALLBACK(on_close_request), window.webview,
                          G_CONNECT_DEFAULT);
  g_signal_connect_object(window.window, "destroy", G_CALLBACK(on_window_destroyed), window.webview,
                          G_CONNECT_DEFAULT);
}

void end_page_dialogs_for_close(WebkitWindow& window) {
  if (!window.webview) return;
  if (PageDialogs* dialogs = dialogs_of(window.webview)) closing(*dialogs);
}

}  // namespace velomir::shell::gtk
