// A window of the in-memory backend: what it was built with, what it was asked and
// what it answers. Only the UI thread (the test's own) touches it; other threads reach
// it through post_to_ui, as with a real engine.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/shell.hpp"

namespace velomir::shell::detail {

struct AppCore;

struct WindowCore {
  struct Navigation {
    std::string address;
    bool admitted = false;
  };

  std::weak_ptr<AppCore> app;
  std::string label;
  std::string title;
  std::string builtin_path;
  int width = 0;
  int height = 0;
  std::optional<std::pair<int, int>> min_size;
  NavigationHandler navigation;
  PageLoadHandler page_load;
  bool open = true;

  // The answers to the three window questions; a window just built is in front of the
  // user. A test sets an Error to make a question fail.
  Result<bool> focused = true;
  Result<bool> minimized = false;
  Result<bool> visible = true;
  // "focused", "minimized" and "visible", in the order they were asked.
  std::vector<std::string> questions;

  std::string address;                  // what the window shows
  std::vector<Navigation> navigations;  // every top-level navigation, whoever started it
  std::vector<std::string> scripts;     // run in its page, in order

  // One top-level navigation, put to the navigation handler as an engine puts it: an
  // address that doesn't parse is refused. Answers whether the window went there; a
  // page it went to is shown at once (the page-load handler is told).
  bool load(const std::string& target);
  // Closes the window; closing the last one ends the loop.
  void close();
};

}  // namespace velomir::shell::detail
