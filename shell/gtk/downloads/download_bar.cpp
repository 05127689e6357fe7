#include "shell/gtk/downloads/download_bar.hpp"

#include <glib.h>

#include "shell/gtk/core/glib_ptr.hpp"
#include "shell/texts.hpp"

namespace velomir::shell::gtk {

namespace {

// Finished rows beyond this many make way for new ones, oldest first.
constexpr std::size_t kMaxRows = 4;

std::string size_text(std::uint64_t bytes) {
  std::string result = GCharPtr(g_format_size(bytes)).get();
  return result;
}

void clear_actions(GtkWidget* actions) {
  while (GtkWidget* child = gtk_widget_get_first_child(actions)) gtk_box_remove(GTK_BOX(actions), child);
}

}  // namespace

struct DownloadBar::Row {
  DownloadBar* bar = nullptr;
  RowId id = 0;
  bool running = true;
  GtkWidget* box = nullptr;
  GtkWidget* name = nullptr;
  GtkWidget* status = nullptr;
  GtkWidget* progress = nullptr;
  GtkWidget* actions = nullptr;
  Action cancel;
  Action open;
  Action show_in_folder;
};

namespace {

using Row = DownloadBar::Row;

void on_cancel_clicked(GtkButton*, gpointer data) {
  auto* row = static_cast<Row*>(data);
  if (row->running && row->cancel) row->cancel();
}
void on_open_clicked(GtkButton*, gpointer data) {
  auto* row = static_cast<Row*>(data);
  if (row->open) row->open();
}
void on_show_clicked(GtkButton*, gpointer data) {
  auto* row = static_cast<Row*>(data);
  if (row->show_in_folder) row->show_in_folder();
}

GtkWidget* action_button(const char* mnemonic_label, GCallback callback, Row* row) {
  GtkWidget* button = gtk_button_new_with_mnemonic(mnemonic_label);
  g_signal_connect(button, "clicked", callback, row);
  return button;
}

}  // namespace

DownloadBar::DownloadBar() : box_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)) {
  g_object_ref_sink(box_);
  gtk_widget_add_css_class(box_, "toolbar");
  gtk_widget_set_visible(box_, FALSE);
}

DownloadBar::~DownloadBar() { g_object_unref(box_); }

DownloadBar::RowId DownloadBar::add(const std::string& name, Action cancel) {
  auto row = std::make_unique<Row>();
  row->bar = this;
  row->id = next_id_++;
  row->cancel = std::move(cancel);

  row->box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_margin_start(row->box, 12);
  gtk_widget_set_margin_end(row->box, 6);
  gtk_widget_set_margin_top(row->box, 4);
  gtk_widget_set_margin_bottom(row->box, 4);

  GtkWidget* text = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_widget_set_hexpand(text, TRUE);
  gtk_widget_set_valign(text, GTK_ALIGN_CENTER);
  row->name = gtk_label_new(name.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(row->name), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_xalign(GTK_LABEL(row->name), 0);
  gtk_widget_add_css_class(row->name, "heading");
  row->status = gtk_label_new(texts::kDownloading);
  gtk_label_set_xalign(GTK_LABEL(row->status), 0);
  gtk_label_set_ellipsize(GTK_LABEL(row->status), PANGO_ELLIPSIZE_END);
  gtk_widget_add_css_class(row->status, "dim-label");
  row->progress = gtk_progress_bar_new();
  gtk_box_append(GTK_BOX(text), row->name);
  gtk_box_append(GTK_BOX(text), row->status);
  gtk_box_append(GTK_BOX(text), row->progress);

  row->actions = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_valign(row->actions, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(row->actions), action_button(texts::kDownloadCancel, G_CALLBACK(on_cancel_clicked), row.get()));

  GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic");
  gtk_widget_set_tooltip_text(close, texts::kClose);
  gtk_widget_set_valign(close, GTK_ALIGN_CENTER);
  gtk_widget_add_css_class(close, "flat");
  g_object_set_data(G_OBJECT(close), "velomir-row", row.get());
  g_signal_connect(close, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer) {
                     auto* row = static_cast<Row*>(g_object_get_data(G_OBJECT(button), "velomir-row"));
                     // Closing a running download's row cancels it; nothing stays
                     // behind that the user can no longer see.
                     if (row->running && row->cancel) row->cancel();
                     row->bar->remove(row->id);
                   }),
                   nullptr);

  gtk_box_append(GTK_BOX(row->box), text);
  gtk_box_append(GTK_BOX(row->box), row->actions);
  gtk_box_append(GTK_BOX(row->box), close);
  gtk_box_append(GTK_BOX(box_), row->box);
  gtk_widget_set_visible(box_, TRUE);

  RowId id = row->id;
  rows_.emplace(id, std::move(row));
  trim();
  return id;
}

void DownloadBar::progress(RowId id, std::uint64_t received, std::uint64_t total) {
  Row* row = find(id);
  if (row == nullptr || !row->running) return;
  std::string text = size_text(received);
  if (total > 0 && received <= total) {
    int percent = static_cast<int>(received * 100 / total);
    text = texts::download_progress(text, size_text(total), percent);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row->progress), static_cast<double>(received) / total);
  } else {
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(row->progress));
  }
  gtk_label_set_text(GTK_LABEL(row->status), text.c_str());
}

void DownloadBar::saved(RowId id, const std::string& name, Action open, Action show_in_folder) {
  Row* row = find(id);
  if (row == nullptr) return;
  row->running = false;
  row->open = std::move(open);
  row->show_in_folder = std::move(show_in_folder);
  gtk_label_set_text(GTK_LABEL(row->name), name.c_str());
  gtk_label_set_text(GTK_LABEL(row->status), texts::kDownloadSaved);
  gtk_widget_set_visible(row->progress, FALSE);
  clear_actions(row->actions);
  gtk_box_append(GTK_BOX(row->actions), action_button(texts::kDownloadOpen, G_CALLBACK(on_open_clicked), row));
  gtk_box_append(GTK_BOX(row->actions), action_button(texts::kDownloadShowInFolder, G_CALLBACK(on_show_clicked), row));
  trim();
}

void DownloadBar::failed(RowId id, const std::string& reason) {
  Row* row = find(id);
  if (row == nullptr) return;
  row->running = false;
  gtk_label_set_text(GTK_LABEL(row->status), reason.c_str());
  gtk_widget_remove_css_class(row->status, "dim-label");
  gtk_widget_add_css_class(row->status, "error");
  gtk_widget_set_visible(row->progress, FALSE);
  clear_actions(row->actions);
  trim();
}

void DownloadBar::ask(const std::string& text, Action allow, Action refuse) {
  if (question_ != nullptr) return;
  allow_ = std::move(allow);
  refuse_ = std::move(refuse);
  question_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_margin_start(question_, 12);
  gtk_widget_set_margin_end(question_, 6);
  gtk_widget_set_margin_top(question_, 4);
  gtk_widget_set_margin_bottom(question_, 4);
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_widget_set_hexpand(label, TRUE);
  gtk_widget_add_css_class(label, "heading");
  GtkWidget* refuse_button = gtk_button_new_with_mnemonic(texts::kDeny);
  GtkWidget* allow_button = gtk_button_new_with_mnemonic(texts::kAllow);
  for (GtkWidget* button : {refuse_button, allow_button}) gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  g_signal_connect(allow_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer bar) {
                     static_cast<DownloadBar*>(bar)->answer(true);
                   }),
                   this);
  g_signal_connect(refuse_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer bar) {
                     static_cast<DownloadBar*>(bar)->answer(false);
                   }),
                   this);
  gtk_box_append(GTK_BOX(question_), label);
  gtk_box_append(GTK_BOX(question_), refuse_button);
  gtk_box_append(GTK_BOX(question_), allow_button);
  gtk_box_prepend(GTK_BOX(box_), question_);
  gtk_widget_set_visible(box_, TRUE);
}

void DownloadBar::answer(bool allowed) {
  if (question_ == nullptr) return;
  // The buttons go with the question: unparent it only once their handler has returned.
  GtkWidget* question = question_;
  question_ = nullptr;
  g_object_ref(question);
  gtk_box_remove(GTK_BOX(box_), question);
  g_idle_add_once([](gpointer widget) { g_object_unref(widget); }, question);
  Action chosen = std::move(allowed ? allow_ : refuse_);
  allow_ = nullptr;
  refuse_ = nullptr;
  if (rows_.empty()) gtk_widget_set_visible(box_, FALSE);
  if (chosen) chosen();
}

DownloadBar::Row* DownloadBar::find(RowId id) {
  auto found = rows_.find(id);
  return found == rows_.end() ? nullptr : found->second.get();
}

void DownloadBar::remove(RowId id) {
  auto found = rows_.find(id);
  if (found == rows_.end()) return;
  gtk_box_remove(GTK_BOX(box_), found->second->box);
  // The close button's own handler is still running: free the row once it returns.
  Row* row = found->second.release();
  rows_.erase(found);
  g_idle_add_once([](gpointer data) { delete static_cast<Row*>(data); }, row);
  if (rows_.empty() && question_ == nullptr) gtk_widget_set_visible(box_, FALSE);
}

void DownloadBar::trim() {
  while (rows_.size() > kMaxRows) {
    auto oldest_finished = rows_.end();
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
      if (!it->second->running) {
        oldest_finished = it;
        break;
      }
    }
    if (oldest_finished == rows_.end()) return;
    remove(oldest_finished->first);
  }
}

}  // namespace velomir::shell::gtk
