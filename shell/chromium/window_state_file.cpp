#include "shell/chromium/window_state_file.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <charconv>

#include "shell/chromium/replaced_file.hpp"

namespace velomir::shell::chromium {

namespace {

// Larger than any screen; a file asking for more is not one of ours.
constexpr int kMaxDimension = 100000;
// The file is four short lines; anything much longer is not one of ours either.
constexpr std::size_t kMaxFileSize = 4096;

std::optional<int> parse_dimension(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value <= 0 || value > kMaxDimension) return std::nullopt;
  return value;
}

std::optional<bool> parse_flag(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

}  // namespace

std::optional<RememberedWindowState> parse_remembered_window_state(std::string_view text) {
  if (text.size() > kMaxFileSize) return std::nullopt;
  RememberedWindowState state;
  bool has_width = false, has_height = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (key == "width" || key == "height") {
      std::optional<int> dimension = parse_dimension(value);
      if (!dimension) return std::nullopt;
      (key == "width" ? state.width : state.height) = *dimension;
      (key == "width" ? has_width : has_height) = true;
    } else if (key == "maximized" || key == "fullscreen") {
      std::optional<bool> flag = parse_flag(value);
      if (!flag) return std::nullopt;
      (key == "maximized" ? state.maximized : state.full_screen) = *flag;
    }
    // Other keys are ignored, so a later version's file still gives its size.
  }
  if (!has_width || !has_height) return std::nullopt;
  return state;
}

std::string serialize_remembered_window_state(const RememberedWindowState& state) {
  return "width=" + std::to_string(state.width) + "\nheight=" + std::to_string(state.height) +
         "\nmaximized=" + (state.maximized ? "true" : "false") +
         "\nfullscreen=" + (state.full_screen ? "true" : "false") + "\n";
}

std::string window_state_file(const std::string& identifier, const std::string& label) {
  return std::string(g_get_user_state_dir()) + G_DIR_SEPARATOR_S + identifier + G_DIR_SEPARATOR_S + "window-" +
         label + ".state";
}

std::optional<RememberedWindowState> read_window_state_file(const std::string& path) {
  GStatBuf info;
  if (g_stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::size_t>(info.st_size) > kMaxFileSize) {
    return std::nullopt;
  }
  gchar* raw = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &raw, &length, nullptr)) return std::nullopt;
  const std::string contents(raw, length);
  g_free(raw);
  return parse_remembered_window_state(contents);
}

Result<void> write_window_state_file(const std::string& path, const RememberedWindowState& state) {
  gchar* folder = g_path_get_dirname(path.c_str());
  const int made = g_mkdir_with_parents(folder, 0700);
  g_free(folder);
  if (made != 0) return fail("cannot make the folder of " + path);
  return replace_file(path, serialize_remembered_window_state(state), 0600);
}

}  // namespace velomir::shell::chromium
