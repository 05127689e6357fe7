#include "shell/gtk/window/leave_question.hpp"

#include <utility>

#include "shell/gtk/core/dialog_layout.hpp"
#include "shell/gtk/core/glib_ptr.hpp"
#include "shell/page_text.hpp"
#include "shell/texts.hpp"

namespace velomir::shell::gtk {

namespace {

constexpr char kQuestionKey[] = "velomir-leave-question";
// A page's wording beyond this is cut: a wall of text would push the buttons away.
constexpr glong kMostPageCharacters = 200;

struct Question {
  LeaveQuestionReplies replies;
  bool settled = false;
};

Question* question_of(GtkWindow* dialog) {
  return static_cast<Question*>(g_object_get_data(G_OBJECT(dialog), kQuestionKey));
}

void answer(GtkWindow* dialog, bool leave) {
  Question* question = question_of(dialog);
  if (!question || question->settled) return;
  question->settled = true;
  // The reply may close the window beneath, and the question with it: taken out first.
  auto answered = std::move(question->replies.answered);
  gtk_window_destroy(dialog);
  if (answered) answered(leave);
}

void on_leave(GtkWidget*, gpointer dialog) { answer(GTK_WINDOW(dialog), true); }
void on_stay(GtkWidget*, gpointer dialog) { answer(GTK_WINDOW(dialog), false); }

gboolean on_close_request(GtkWindow* dialog, gpointer) {
  answer(dialog, false);
  return TRUE;
}

gboolean close_again(GtkWidget* widget, GVariant*, gpointer whole_app) {
  Question* question = question_of(GTK_WINDOW(widget));
  if (!question || question->settled) return TRUE;
  // Copied: closing again settles and destroys this question.
  auto closed_again = question->replies.closed_again;
  if (closed_again) closed_again(whole_app != nullptr);
  return TRUE;
}

void add_key(GtkEventController* keys, const char* trigger, GtkShortcutAction* action) {
  gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys),
                                       gtk_shortcut_new(gtk_shortcut_trigger_parse_string(trigger), action));
}

std::string shortened(const std::string& message) {
  GCharPtr valid(g_utf8_make_valid(message.c_str(), static_cast<gssize>(message.size())));
  if (g_utf8_strlen(valid.get(), -1) <= kMostPageCharacters) return valid.get();
  GCharPtr cut(g_utf8_substring(valid.get(), 0, kMostPageCharacters));
  return std::string(cut.get()) + "…";
}

GtkWidget* text_label(const std::string& text) {
  GtkWidget* label = gtk_label_new(text.c_str());  // plain text: no markup of the page's
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 48);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  return label;
}

}  // namespace

GtkWindow* ask_to_leave(GtkWindow* over, const std::string& origin, const std::string& page_message,
                        LeaveQuestionReplies replies) {
  GtkWindow* dialog = GTK_WINDOW(gtk_window_new());
  g_object_set_data_full(G_OBJECT(dialog), kQuestionKey, new Question{std::move(replies)},
                         [](gpointer data) { delete static_cast<Question*>(data); });
  gtk_window_set_title(dialog, texts::kLeavePageQuestion);
  // Kept above its window but not modal: a modal question would make GTK drop the
  // window manager's close of the window beneath, and closing again must close. The
  // page waits for the answer meanwhile; the engine holds what it is sent.
  gtk_window_set_transient_for(dialog, over);
  gtk_window_set_destroy_with_parent(dialog, TRUE);
  gtk_window_set_resizable(dialog, FALSE);

  GtkWidget* column = dialog_column();
  GtkWidget* heading = text_label(texts::kLeavePageQuestion);
  gtk_widget_add_css_class(heading, "title-4");
  gtk_box_append(GTK_BOX(column), heading);
  gtk_box_append(GTK_BOX(column), text_label(texts::leave_page_warning(origin)));
  const std::string words = isolate_page_text(shortened(page_message));
  if (!words.empty()) gtk_box_append(GTK_BOX(column), text_label(texts::leave_page_says(origin, words)));

  GtkWidget* leave = gtk_button_new_with_mnemonic(texts::kLeavePage);
  GtkWidget* stay = gtk_button_new_with_mnemonic(texts::kStayOnPage);
  g_signal_connect(leave, "clicked", G_CALLBACK(on_leave), dialog);
  g_signal_connect(stay, "clicked", G_CALLBACK(on_stay), dialog);
  gtk_box_append(GTK_BOX(column), answer_row(leave, stay));
  gtk_window_set_child(dialog, column);

  GtkEventController* keys = gtk_shortcut_controller_new();
  add_key(keys, "Escape", gtk_named_action_new("window.close"));
  add_key(keys, "<Control>w", gtk_callback_action_new(close_again, nullptr, nullptr));
  add_key(keys, "<Control>q", gtk_callback_action_new(close_again, GINT_TO_POINTER(1), nullptr));
  gtk_widget_add_controller(GTK_WIDGET(dialog), keys);
  g_signal_connect(dialog, "close-request", G_CALLBACK(on_close_request), nullptr);

  // Keeping the page has the keyboard: Enter alone loses nothing.
  gtk_window_set_default_widget(dialog, stay);
  gtk_window_present(dialog);
  gtk_widget_grab_focus(stay);
  return dialog;
}

void close_settled_question(GtkWindow* dialog) {
  if (Question* question = question_of(dialog)) question->settled = true;
  gtk_window_destroy(dialog);
}

}  // namespace velomir::shell::gtk
