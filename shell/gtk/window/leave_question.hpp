// The question a page's beforeunload raises, over its window: "Deze pagina verlaten?",
// whose page it is, the page's own wording (isolated, cut short) when the engine passes
// it, and "Blijven" / "Verlaten". Staying has the keyboard: Enter, Escape and the
// question's own close button keep the page; Ctrl+W and Ctrl+Q in it close again.
#pragma once

#include <functional>
#include <string>

#include <gtk/gtk.h>

namespace velomir::shell::gtk {

struct LeaveQuestionReplies {
  // The user's answer, once. Not called when the question goes another way (settled,
  // or destroyed with its window).
  std::function<void(bool leave)> answered;
  // Ctrl+W (false) or Ctrl+Q (true) pressed in the question: the window's, or the
  // app's, close asked for again.
  std::function<void(bool whole_app)> closed_again;
};

// Shows the question, above `over`; `origin` is the page's serialized origin, empty
// when it has none to name.
GtkWindow* ask_to_leave(GtkWindow* over, const std::string& origin, const std::string& page_message,
                        LeaveQuestionReplies replies);

// Closes a question that was settled another way: it answers nothing.
void close_settled_question(GtkWindow* question);

}  // namespace velomir::shell::gtk
