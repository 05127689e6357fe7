// The window of one page dialog (alert, confirm, prompt): in Dutch, titled with whose it
// is, the page's message below that, answered with the keyboard (Return: OK, Escape:
// cancel) as with the mouse.
#pragma once

#include <functional>
#include <string>

#include <gtk/gtk.h>

#include "shell/page_dialog_turns.hpp"

namespace velomir::shell::gtk {

struct PageQuestion {
  PageDialogKind kind;
  std::string heading;       // whose it is (dialog_heading)
  std::string message;       // the page's message, as page_dialog_message shows it
  std::string default_text;  // a prompt's
};

struct PageAnswer {
  bool accepted = false;
  std::string text;  // what a prompt's field held
};

// Shows `question` over `parent`, modal to it. `answered` is called once: with the
// user's answer, or cancelled when the dialog is ended another way. The window's
// closing keys work in it as in the window: Ctrl+W closes `parent`, Ctrl+Q does `quit`.
GtkWindow* show_page_dialog(GtkWindow* parent, const PageQuestion& question,
                            std::function<void(const PageAnswer&)> answered, std::function<void()> quit);

// Ends `dialog` unanswered: its `answered` is called, cancelled, before this returns.
void end_page_dialog(GtkWindow* dialog);

}  // namespace velomir::shell::gtk
