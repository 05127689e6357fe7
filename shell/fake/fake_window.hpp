// A window of the in-memory backend: what it was built with, what it was asked and
// what it answers. Only the UI thread (the test's own) touches it; other threads reach
// it through post_to_ui, as with a real engine.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/window_core.hpp"

namespace velomir::shell::fake {

struct Window final : detail::WindowCore {
  struct Navigation {
    std::string address;
    bool admitted = false;
  };

  std::string title;
  std::string builtin_path;
  int width = 0;
  int height = 0;
  std::optional<std::pair<int, int>> min_size;
  bool open = true;

  // The answers to the three window questions; a window just built is in front of the
  // user. A test sets an Error to make a question fail.
  Result<bool> focused = true;
  Result<bool> minimized = false;
  Result<bool> visible = true;
  // "focused", "minimized" and "visible", in the order they were asked.
  mutable std::vector<std::string> questions;

  std::string address;                  // what the window shows
  std::vector<Navigation> navigations;  // every top-level navigation, whoever started it
  std::vector<std::string> scripts;     // run in its page, in order

  // One top-level navigation, put to the window's rules as an engine puts it: an
  // address that doesn't parse is refused. Answers whether the window went there; a
  // page it went to is shown at once (the page-load handler is told).
  bool load(const std::string& target);
  // A failure of the page at the top, as an engine reports one: the window shows what
  // the failure handler answers (nothing: it stays as it is). Answers what it loaded.
  std::optional<std::string> fail_page(PageFailure failure);
  // Closes the window; closing the last one ends the loop.
  void close();

  bool is_open() const override { return open; }
  void go_to(const std::string& address) override { (void)load(address); }
  void run_script(const std::string& script) override { scripts.push_back(script); }
  Result<bool> ask_focused() const override { return answer("focused", focused); }
  Result<bool> ask_minimized() const override { return answer("minimized", minimized); }
  Result<bool> ask_visible() const override { return answer("visible", visible); }

 private:
  Result<bool> answer(const char* question, const Result<bool>& given) const;
};

}  // namespace velomir::shell::fake
