// The layout every small dialog of the backend's own shares (page permissions, page
// dialogs, the close question): a padded column of text over a row of answers.
#pragma once

#include <gtk/gtk.h>

namespace velomir::shell::gtk {

// The column the dialog's text and its row of answers go in.
GtkWidget* dialog_column();

// The answers, right-aligned: `other` (none when null), then `suggested`, styled as the
// suggested action.
GtkWidget* answer_row(GtkWidget* other, GtkWidget* suggested);

}  // namespace velomir::shell::gtk
