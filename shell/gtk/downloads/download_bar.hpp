// The download bar at the bottom of a window: a row per download with its file name,
// its progress, and what can be done with it (cancel while running; open it or show it
// in its folder when saved; the reason when it failed), and above them the question
// whether a page may download more. Native widgets, not a page, so a
// page can neither hide nor fake it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtk/gtk.h>

namespace velomir::shell::gtk {

// Threading: UI thread only. Lives as long as its window; callbacks run only while
// the window's widgets do.
class DownloadBar {
 public:
  using RowId = int;
  using Action = std::function<void()>;

  DownloadBar();
  ~DownloadBar();
  DownloadBar(const DownloadBar&) = delete;
  DownloadBar& operator=(const DownloadBar&) = delete;

  // The bar's widget, to be placed under the web view; hidden while it has no rows.
  GtkWidget* widget() const { return box_; }

  // A running download: its name, a progress line and a cancel button.
  RowId add(const std::string& name, Action cancel);
  // `total` is 0 when the size is not known.
  void progress(RowId row, std::uint64_t received, std::uint64_t total);
  // Saved under `name` (which may differ from the one shown when it started).
  void saved(RowId row, const std::string& name, Action open, Action show_in_folder);
  void failed(RowId row, const std::string& reason);

  // A question above the rows with "Toestaan" and "Weigeren"; one at a time: a second
  // ask while one is open leaves the open one and its answers as they are. The answer
  // runs once, after the question has gone.
  void ask(const std::string& question, Action allow, Action refuse);
  bool asking() const { return question_ != nullptr; }

  struct Row;

 private:
  Row* find(RowId row);
  void remove(RowId row);
  void trim();

  void answer(bool allowed);

  GtkWidget* box_;
  GtkWidget* question_ = nullptr;
  Action allow_;
  Action refuse_;
  RowId next_id_ = 1;
  std::map<RowId, std::unique_ptr<Row>> rows_;
};

}  // namespace velomir::shell::gtk
