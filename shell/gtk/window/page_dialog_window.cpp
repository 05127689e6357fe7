// Modal the way a browser's dialog is to its tab, not to the whole app: the dialog is
// in a window group of its own, so GTK's modal grab holds only the dialog's group. In
// the window's group it would swallow the window's own close request, and a page that
// opens dialogs in a loop would keep its window from closing. The window manager still
// keeps the dialog over its window; the page beneath takes no input meanwhile
// (page_dialogs.cpp).
#include "shell/gtk/window/page_dialog_window.hpp"

#include <utility>

#include "shell/gtk/core/dialog_layout.hpp"
#include "shell/texts.hpp"

namespace velomir::shell::gtk {

namespace {

constexpr char kDialogKey[] = "velomir-page-dialog";
constexpr int kLongestMessage = 320;  // pixels of message shown before it scrolls

struct DialogState {
  GtkWindow* parent;
  GtkWidget* entry = nullptr;
  std::function<void(const PageAnswer&)> answered;
  std::function<void()> quit;
};

// Answers once; the dialog goes first, so a next dialog the answer lets the page open
// never meets this one.
void finish(GtkWindow* dialog, bool accepted) {
  auto* state = static_cast<DialogState*>(g_object_get_data(G_OBJECT(dialog), kDialogKey));
  if (!state || !state->answered) return;
  PageAnswer answer;
  answer.accepted = accepted;
  if (accepted && state->entry) answer.text = gtk_editable_get_text(GTK_EDITABLE(state->entry));
  std::function<void(const PageAnswer&)> answered = std::exchange(state->answered, nullptr);
  gtk_window_destroy(dialog);
  answered(answer);
}

void on_ok(GtkWidget*, gpointer dialog) { finish(GTK_WINDOW(dialog), true); }
void on_cancel(GtkWidget*, gpointer dialog) { finish(GTK_WINDOW(dialog), false); }

// The window manager's close button cancels, as Escape does.
gboolean on_close_request(GtkWindow* dialog, gpointer) {
  finish(dialog, false);
  return TRUE;
}

gboolean accept(GtkWidget* dialog, GVariant*, gpointer) {
  finish(GTK_WINDOW(dialog), true);
  return TRUE;
}

gboolean cancel(GtkWidget* dialog, GVariant*, gpointer) {
  finish(GTK_WINDOW(dialog), false);
  return TRUE;
}

gboolean close_parent(GtkWidget* dialog, GVariant*, gpointer) {
  auto* state = static_cast<DialogState*>(g_object_get_data(G_OBJECT(dialog), kDialogKey));
  if (state && state->parent) gtk_window_close(state->parent);
  return TRUE;
}

gboolean quit(GtkWidget* dialog, GVariant*, gpointer) {
  auto* state = static_cast<DialogState*>(g_object_get_data(G_OBJECT(dialog), kDialogKey));
  // A copy: quitting ends this dialog, and its state with it.
  std::function<void()> quitting = state ? state->quit : nullptr;
  if (quitting) quitting();
  return TRUE;
}

void add_key(GtkEventController* keys, const char* trigger, GtkShortcutFunc action) {
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_shortcut_trigger_parse_string(trigger), gtk_callback_action_new(action, nullptr, nullptr)));
}

void add_keys(GtkWidget* dialog) {
  // Return and Escape after the focused widget had its say: Return on "Annuleren" is
  // that button's, and an input method may use Escape while composing.
  GtkEventController* answers = gtk_shortcut_controller_new();
  add_key(answers, "Return", accept);
  add_key(answers, "KP_Enter", accept);
  add_key(answers, "ISO_Enter", accept);
  add_key(answers, "Escape", cancel);
  gtk_widget_add_controller(dialog, answers);
  // The window's closing keys, before anything in the dialog can keep them.
  GtkEventController* closing = gtk_shortcut_controller_new();
  add_key(closing, "<Control>w", close_parent);
  add_key(closing, "<Control>q", quit);
  gtk_event_controller_set_propagation_phase(closing, GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(dialog, closing);
}

GtkWidget* message_view(const std::string& message) {
  GtkWidget* label = gtk_label_new(message.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 50);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  GtkWidget* scrolled = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scrolled), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scrolled), kLongestMessage);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), label);
  return scrolled;
}

}  // namespace

GtkWindow* show_page_dialog(GtkWindow* parent, const PageQuestion& question,
                            std::function<void(const PageAnswer&)> answered, std::function<void()> quit) {
  GtkWidget* widget = gtk_window_new();
  GtkWindow* dialog = GTK_WINDOW(widget);
  auto* state = new DialogState{parent, nullptr, std::move(answered), std::move(quit)};
  // Ended unanswered (destroyed with the app, say), it still answers: cancelled.
  g_object_set_data_full(G_OBJECT(dialog), kDialogKey, state, [](gpointer data) {
    auto* ended = static_cast<DialogState*>(data);
    if (ended->answered) ended->answered(PageAnswer{});
    delete ended;
  });
  GtkWindowGroup* group = gtk_window_group_new();
  gtk_window_group_add_window(group, dialog);
  g_object_unref(group);  // the window holds it
  gtk_window_set_title(dialog, question.heading.c_str());
  gtk_window_set_transient_for(dialog, parent);
  gtk_window_set_modal(dialog, TRUE);
  gtk_window_set_resizable(dialog, FALSE);

  GtkWidget* column = dialog_column();
  GtkWidget* heading = gtk_label_new(question.heading.c_str());
  gtk_widget_add_css_class(heading, "heading");
  gtk_label_set_xalign(GTK_LABEL(heading), 0);
  gtk_label_set_wrap(GTK_LABEL(heading), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(heading), PANGO_WRAP_WORD_CHAR);
  gtk_box_append(GTK_BOX(column), heading);
  if (!question.message.empty()) gtk_box_append(GTK_BOX(column), message_view(question.message));
  if (question.kind == PageDialogKind::kPrompt) {
    state->entry = gtk_entry_new();
    gtk_editable_set_text(GTK_EDITABLE(state->entry), question.default_text.c_str());
    gtk_accessible_update_property(GTK_ACCESSIBLE(state->entry), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   question.heading.c_str(), -1);
    g_signal_connect(state->entry, "activate", G_CALLBACK(on_ok), dialog);
    gtk_box_append(GTK_BOX(column), state->entry);
  }

  GtkWidget* cancel_button = nullptr;
  if (question.kind != PageDialogKind::kAlert) {
    cancel_button = gtk_button_new_with_mnemonic(texts::kDialogCancel);
    g_signal_connect(cancel_button, "clicked", G_CALLBACK(on_cancel), dialog);
  }
  GtkWidget* ok = gtk_button_new_with_mnemonic(texts::kDialogOk);
  g_signal_connect(ok, "clicked", G_CALLBACK(on_ok), dialog);
  gtk_box_append(GTK_BOX(column), answer_row(cancel_button, ok));
  gtk_window_set_child(dialog, column);

  add_keys(widget);
  g_signal_connect(dialog, "close-request", G_CALLBACK(on_close_request), nullptr);
  gtk_window_set_default_widget(dialog, ok);
  gtk_window_present(dialog);
  if (state->entry) {
    gtk_widget_grab_focus(state->entry);
  } else {
    gtk_widget_grab_focus(ok);
  }
  return dialog;
}

void end_page_dialog(GtkWindow* dialog) { finish(dialog, false); }

}  // namespace velomir::shell::gtk
