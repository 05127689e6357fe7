#include "shell/gtk/window/close_request.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/close_together.hpp"
#include "shell/gtk/core/webkit_app.hpp"
#include "shell/gtk/core/webkit_window.hpp"
#include "shell/gtk/window/leave_question.hpp"
#include "shell/gtk/window/page_dialogs.hpp"
#include "shell/window_close.hpp"
#include "url/url.hpp"

namespace velomir::shell::gtk {

// Windows that close together, waiting on each other's pages.
struct ClosingGroup {
  CloseTogether together;
};

struct WindowClosing {
  WindowClose rule;
  // The engine's beforeunload dialog while the user is asked, with a reference: the
  // page waits for its answer.
  WebKitScriptDialog* held = nullptr;
  GtkWindow* question = nullptr;  // cleared by GTK when the question goes
  // The closes waiting for this window's outcome.
  std::vector<std::shared_ptr<ClosingGroup>> groups;
  // Set while another window's close passes this one's close request on, for what
  // others do on it; the close itself is that other's.
  bool passing_on = false;

  void show(GtkWindow* shown) {
    question = shown;
    g_object_add_weak_pointer(G_OBJECT(question), reinterpret_cast<gpointer*>(&question));
  }
  // The question going (answered, or closed): not to be closed again.
  GtkWindow* forget_question() {
    GtkWindow* gone = std::exchange(question, nullptr);
    if (gone) g_object_remove_weak_pointer(G_OBJECT(gone), reinterpret_cast<gpointer*>(&question));
    return gone;
  }
  ~WindowClosing() { forget_question(); }
};

namespace {

using Step = WindowClose::Step;
using Windows = std::vector<std::shared_ptr<WebkitWindow>>;

std::shared_ptr<WebkitWindow> record_of(WebkitApp& app, const std::string& label) {
  std::shared_ptr<detail::WindowCore> window = app.window_labelled(label);
  return window ? webkit_window(window) : nullptr;
}

bool is_open(const WebkitWindow& window) { return window.window && window.closing; }

// The page's say: the engine runs its beforeunload, then either reports the page lets
// go ("close") or raises the question (script-dialog). A dialog of the page's own holds
// it from answering: that goes first.
void ask_page(WebkitWindow& window) {
  end_page_dialogs_for_close(window);
  if (window.webview) webkit_web_view_try_close(window.webview);
}

// Answers the page that waits for the question, and lets the engine go on; the page
// takes input again.
void settle_page(WebkitWindow& window, bool leave) {
  WindowClosing& closing = *window.closing;
  if (!closing.held) return;
  WebKitScriptDialog* dialog = std::exchange(closing.held, nullptr);
  webkit_script_dialog_confirm_set_confirmed(dialog, leave);
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
  if (!window.webview) return;
  gtk_widget_set_sensitive(GTK_WIDGET(window.webview), TRUE);
  // Made insensitive, the page lost the keyboard; it gets it back with its text.
  if (!leave) gtk_widget_grab_focus(GTK_WIDGET(window.webview));
}

void close_question(WindowClosing& closing) {
  if (GtkWindow* question = closing.forget_question()) close_settled_question(question);
}

// Closes the window unasked; a question still open is answered "leave" for its page.
void close_at_once(WebkitWindow& window) {
  if (!is_open(window)) return;
  window.closing->rule.leave_at_once();
  close_question(*window.closing);
  settle_page(window, true);
  gtk_window_destroy(window.window);
}

// What others do on the window's close request (end a page dialog, say) happens when it
// closes with another window too.
void pass_close_request_on(WebkitWindow& window) {
  if (!is_open(window)) return;
  window.closing->passing_on = true;
  gtk_window_close(window.window);
  window.closing->passing_on = false;
}

void close_all_at_once(const Windows& windows) {
  for (const auto& window : windows) close_at_once(*window);
}

// What a close of several windows does once one of them has an outcome.
void follow(WebkitApp& app, const ClosingGroup& group, CloseTogether::Next next) {
  std::shared_ptr<WebkitWindow> head = record_of(app, group.together.head());
  if (!head || !is_open(*head)) return;
  if (next == CloseTogether::Next::kAskHead && head->closing->rule.others_gone() == Step::kAskPage) {
    ask_page(*head);
  } else if (next == CloseTogether::Next::kCalledOff) {
    head->closing->rule.others_stayed();
  }
}

void tell_groups(WebkitWindow& window, bool gone) {
  auto app = window.webkit_app();
  if (!app || !window.closing) return;
  // Copied: following one may close windows, this one's list among them.
  auto groups = window.closing->groups;
  for (const auto& group : groups) {
    follow(*app, *group, gone ? group->together.gone(window.label) : group->together.stayed(window.label));
  }
}

// The popups tied to `head`, and theirs: they close with it.
Windows tied_popups(WebkitApp& app, const WebkitWindow& head) {
  Windows found;
  for (const auto& core : app.all_windows()) {
    auto window = webkit_window(core);
    if (window.get() == &head || !is_open(*window)) continue;
    for (auto opener = window->rules().tied_to_opener ? window->opener.lock() : nullptr; opener;
         opener = opener->rules().tied_to_opener ? opener->opener.lock() : nullptr) {
      if (opener.get() == &head) {
        found.push_back(window);
        break;
      }
    }
  }
  return found;
}

Windows every_window_but(WebkitApp& app, const WebkitWindow* head) {
  Windows found;
  for (const auto& core : app.all_windows()) {
    auto window = webkit_window(core);
    if (window.get() != head && is_open(*window)) found.push_back(window);
  }
  return found;
}

// A close of `head` with `others`, which go first.
void close_with(const std::shared_ptr<WebkitWindow>& head, const Windows& others) {
  WindowClosing& closing = *head->closing;
  switch (closing.rule.requested(!others.empty())) {
    case Step::kNone:
      return;
    case Step::kAskPage:
      ask_page(*head);
      return;
    case Step::kCloseAtOnce:
      close_all_at_once(others);
      close_at_once(*head);
      return;
    case Step::kKeepPageAskOthers:
      close_question(closing);
      settle_page(*head, false);
      [[fallthrough]];
    case Step::kAskOthers: {
      std::vector<std::string> labels;
      for (const auto& other : others) labels.push_back(other->label);
      auto group = std::make_shared<ClosingGroup>(ClosingGroup{CloseTogether(head->label, labels)});
      for (const auto& other : others) {
        auto& groups = other->closing->groups;
        std::erase_if(groups, [](const auto& earlier) { return earlier->together.over(); });
        groups.push_back(group);
      }
      for (const auto& other : others) {
        pass_close_request_on(*other);
        if (is_open(*other) && other->closing->rule.enlisted() == Step::kAskPage) ask_page(*other);
      }
      return;
    }
  }
}

// The app's end, from "main"'s close request: every window, "main" last.
void end_app_from_main(WebkitApp& app) {
  std::shared_ptr<WebkitWindow> main = app.main_webkit_window();
  if (!main || !main->closing) {
    close_all_at_once(every_window_but(app, nullptr));
    return;
  }
  close_with(main, every_window_but(app, main.get()));
}

// A close request of the window's own (the window manager, Ctrl+W, closing again).
void request_close(WebkitWindow& window) {
  auto app = window.webkit_app();
  if (!app) return;
  // Closing "main" ends the app.
  if (window.rules().single_instance_role) {
    end_app_from_main(*app);
    return;
  }
  if (std::shared_ptr<WebkitWindow> self = record_of(*app, window.label)) close_with(self, tied_popups(*app, window));
}

// ---- the window's signals ----

gboolean on_close_request(GtkWindow*, gpointer data) {
  auto* window = static_cast<WebkitWindow*>(data);
  if (window->closing && window->closing->passing_on) return TRUE;  // another window's close decides
  if (!window->closing || window->closing->rule.leaving()) return FALSE;  // GTK destroys it
  request_close(*window);
  return TRUE;
}

// From the engine: the page lets the window go after a try-close, or closes it itself.
void on_page_closes(WebKitWebView*, gpointer data) {
  auto* window = static_cast<WebkitWindow*>(data);
  if (!is_open(*window)) return;
  if (window->closing->rule.page_lets_go() || window->rules().page_may_close) close_at_once(*window);
}

std::string origin_of_page(WebKitWebView* webview) {
  const char* uri = webkit_web_view_get_uri(webview);
  Result<url::Url> page = url::parse(uri ? uri : "");
  if (!page) return "";
  url::Origin origin = page->origin();
  return origin.is_opaque() ? "" : origin.serialize();
}

void answered(const std::weak_ptr<WebkitWindow>& weak, bool leave) {
  auto window = weak.lock();
  if (!window || !is_open(*window)) return;
  WindowClosing& closing = *window->closing;
  closing.forget_question();  // it goes by itself
  const WindowClose::Outcome outcome = closing.rule.user_answered(leave, window->activation.presses());
  settle_page(*window, leave);
  switch (outcome) {
    case WindowClose::Outcome::kCloseAtOnce:
      close_at_once(*window);
      break;
    case WindowClose::Outcome::kStayed:
      tell_groups(*window, false);
      break;
    default:
      break;  // the engine closes the page, or the navigation goes its way
  }
}

void closed_again(const std::weak_ptr<WebkitWindow>& weak, bool whole_app) {
  auto window = weak.lock();
  if (!window || !is_open(*window)) return;
  auto app = window->webkit_app();
  if (whole_app && app) {
    end_app(*app);
  } else {
    request_close(*window);
  }
}

gboolean on_script_dialog(WebKitWebView* webview, WebKitScriptDialog* dialog, gpointer data) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
  auto* window = static_cast<WebkitWindow*>(data);
  if (!is_open(*window)) {
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return TRUE;
  }
  WindowClosing& closing = *window->closing;
  switch (closing.rule.page_asks(window->activation.presses())) {
    case WindowClose::Answer::kLeave:
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      return TRUE;
    case WindowClose::Answer::kStay:
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      return TRUE;
    case WindowClose::Answer::kAskUser:
      break;
  }
  settle_page(*window, false);  // never two at once
  closing.held = webkit_script_dialog_ref(dialog);
  // The page waits for the answer: what is typed meanwhile would reach it afterwards.
  gtk_widget_set_sensitive(GTK_WIDGET(webview), FALSE);
  auto app = window->webkit_app();
  std::weak_ptr<WebkitWindow> weak = app ? record_of(*app, window->label) : nullptr;
  const char* message = webkit_script_dialog_get_message(dialog);
  closing.show(ask_to_leave(window->window, origin_of_page(webview), message ? message : "",
                            {[weak](bool leave) { answered(weak, leave); },
                             [weak](bool whole_app) { closed_again(weak, whole_app); }}));
  return TRUE;
}

// Before the record is forgotten: the page still waiting is let go, the closes waiting
// for this window hear of it, and with "main" the app's last windows go.
void on_destroyed(GtkWidget*, gpointer data) {
  auto* window = static_cast<WebkitWindow*>(data);
  if (!window->closing) return;
  window->closing->rule.leave_at_once();
  close_question(*window->closing);
  settle_page(*window, true);
  tell_groups(*window, true);
  auto app = window->webkit_app();
  if (app && window->rules().single_instance_role) close_all_at_once(every_window_but(*app, window));
}

}  // namespace

void watch_close_requests(WebkitWindow& window) {
  window.closing = std::make_shared<WindowClosing>();
  // After every other handler: what they do on a close request (keeping the window's
  // size, say) happens first, and it is this one that keeps the window.
  g_signal_connect_after(window.window, "close-request", G_CALLBACK(on_close_request), &window);
  g_signal_connect(window.webview, "close", G_CALLBACK(on_page_closes), &window);
  g_signal_connect(window.webview, "script-dialog", G_CALLBACK(on_script_dialog), &window);
  g_signal_connect(window.window, "destroy", G_CALLBACK(on_destroyed), &window);
}

void end_app(WebkitApp& app) {
  std::shared_ptr<WebkitWindow> main = app.main_webkit_window();
  if (!main) {
    close_all_at_once(every_window_but(app, nullptr));
    return;
  }
  // Through "main"'s close request, like closing it.
  gtk_window_close(main->window);
}

void close_every_window_unasked(WebkitApp& app) {
  for (const auto& core : app.all_windows()) {
    auto window = webkit_window(core);
    if (!is_open(*window)) continue;
    window->closing->rule.leave_at_once();
    close_question(*window->closing);
    settle_page(*window, true);
    // The usual way, so each window keeps what it keeps on closing.
    gtk_window_close(window->window);
  }
}

}  // namespace velomir::shell::gtk
