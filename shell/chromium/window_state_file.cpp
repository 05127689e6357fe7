/*
 * Reads and writes the remembered window state at a path the caller gives, leaving the format to
 * the files functions. Failure to read gives nullopt, failure to write an error.
 */
#include "shell/chromium/window_state_file.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include "shell/chromium/replaced_file.hpp"

namespace velomir::shell::chromium {

std::optional<RememberedWindowState> read_window_state_file(const std::string& path) {
  GStatBuf info;
  // Checked before reading, so that a folder, a pipe or an oversized file is not loaded into
  // memory.
  if (g_stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::size_t>(info.st_size) > files::kMaxWindowStateFileSize) {
    return std::nullopt;
  }
  gchar* raw = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &raw, &length, nullptr)) return std::nullopt;
  const std::string contents(raw, length);
  g_free(raw);
  return files::parse_window_state(contents);
}

Result<void> write_window_state_file(const std::string& path, const RememberedWindowState& state) {
  gchar* folder = g_path_get_dirname(path.c_str());
  // Also returns 0 when the folder is already there.
  const int made = g_mkdir_with_parents(folder, 0700);
  g_free(folder);
  if (made != 0) return fail("cannot make the folder of " + path);
  return replace_file(path, files::serialize_window_state(state), 0600);
}

}  // namespace velomir::shell::chromium
