#include "shell/gtk/core/dialog_layout.hpp"

namespace velomir::shell::gtk {

GtkWidget* dialog_column() {
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(column, 18);
  gtk_widget_set_margin_bottom(column, 18);
  gtk_widget_set_margin_start(column, 18);
  gtk_widget_set_margin_end(column, 18);
  return column;
}

GtkWidget* answer_row(GtkWidget* other, GtkWidget* suggested) {
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  if (other) gtk_box_append(GTK_BOX(buttons), other);
  gtk_widget_add_css_class(suggested, "suggested-action");
  gtk_box_append(GTK_BOX(buttons), suggested);
  return buttons;
}

}  // namespace velomir::shell::gtk
