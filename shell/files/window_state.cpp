#include "shell/files/window_state.hpp"

#include <glib.h>

#include <charconv>

namespace velomir::shell::files {

namespace {

// Larger than any screen; a file asking for more is not one of ours.
constexpr int kMaxDimension = 100000;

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

std::optional<WindowState> parse_window_state(std::string_view text) {
  if (text.size() > kMaxWindowStateFileSize) return std::nullopt;
  WindowState state;
  bool has_width = false, has_height = false;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty()) continue;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string_view key = line.substr(0, equals);
    std::string_view value = line.substr(equals + 1);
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

std::string serialize_window_state(const WindowState& state) {
  return "width=" + std::to_string(state.width) + "\nheight=" + std::to_string(state.height) +
         "\nmaximized=" + (state.maximized ? "true" : "false") +
         "\nfullscreen=" + (state.full_screen ? "true" : "false") + "\n";
}

std::string window_state_file(const std::string& identifier, const std::string& label) {
  return std::string(g_get_user_state_dir()) + G_DIR_SEPARATOR_S + identifier + G_DIR_SEPARATOR_S + "window-" +
         label + ".state";
}

}  // namespace velomir::shell::files
