// Where Chromium writes downloads: a folder of VeloMir's own inside its Chromium
// profile, each download as a file named by Chromium's id for it. Nothing else writes
// there, so whatever is in it may be removed. A complete file leaves it only into a
// private folder beside the user's Downloads (download_file.hpp), and is given its
// name from there.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/chromium/unique_fd.hpp"

namespace velomir::shell::chromium {

// `profile_folder`/velomir-downloads, made (0700) when missing and emptied of what a
// run that ended mid-download left.
Result<std::string> prepare_staging_folder(const std::string& profile_folder);

// Chromium's ids are GUIDs; anything else is no name of a file of ours.
bool is_download_id(std::string_view id);

// The file Chromium writes for the download `id` (is_download_id) in `staging`.
std::string staged_file(const std::string& staging, const std::string& id);

// Removes whatever Chromium wrote for the download `id`: its file, and any working file
// named after it.
void remove_staged(const std::string& staging, const std::string& id);

// Moves the complete file `staged` into `folder` (a private folder of ours) as `name`:
// a rename, or a copy when the two are on different file systems. Never replaces a file.
// Returns the new path.
Result<std::string> move_staged(const std::string& staged, const std::string& folder, const std::string& name);

// Tells, from the GLib loop, of every name that appears in the staging folder: a file
// Chromium makes there, or renames into its place. Chromium's file work runs apart from
// its reports: a cancelled download's file can still be made after its last report.
class StagingWatch {
 public:
  // `whole`: the name now holds a finished file (renamed into place, or closed after
  // writing); otherwise it was just made. When the kernel dropped events, every name in
  // the folder is told again as whole.
  using Appeared = std::function<void(const std::string& name, bool whole)>;
  // Watches `staging` from the default main context until the watch goes.
  static Result<std::unique_ptr<StagingWatch>> start(const std::string& staging, Appeared appeared);
  ~StagingWatch();
  StagingWatch(const StagingWatch&) = delete;
  StagingWatch& operator=(const StagingWatch&) = delete;

 private:
  StagingWatch(std::string staging, UniqueFd fd, Appeared appeared);
  static gboolean readable(gint fd, GIOCondition condition, gpointer self);
  void read_events();

  std::string staging_;
  UniqueFd fd_;
  guint source_ = 0;
  Appeared appeared_;
};

}  // namespace velomir::shell::chromium
