#include "shell/gtk/core/private_file.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include "shell/gtk/core/glib_ptr.hpp"

namespace velomir::shell::gtk {

std::optional<std::string> read_private_file(const std::string& path, std::size_t max_bytes) {
  GStatBuf info;
  if (g_stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::size_t>(info.st_size) > max_bytes) {
    return std::nullopt;
  }
  gchar* raw = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &raw, &length, nullptr)) return std::nullopt;
  GCharPtr contents(raw);
  // The file may have grown since it was measured.
  if (length > max_bytes) return std::nullopt;
  return std::string(contents.get(), length);
}

bool write_private_file(const std::string& path, std::string_view text) {
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  g_mkdir_with_parents(folder.get(), 0700);
  return g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr);
}

}  // namespace velomir::shell::gtk
