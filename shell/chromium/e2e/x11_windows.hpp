// Chromium's windows as the X server sees them, on the test's display: which top-level
// windows a process shows, their WM_CLASS, and closing one as a window manager's close
// button does. The connection's events wake the test's loop.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include <glib.h>

#include "base/result.hpp"

namespace velomir::shell::chromium::e2e {

struct X11Window {
  unsigned long id = 0;
  std::string instance;  // WM_CLASS's instance part
  std::string window_class;
  int width = 0;
  int height = 0;
};

class X11Windows {
 public:
  // Connects to `display` and watches its top-level windows from `context`.
  static Result<std::unique_ptr<X11Windows>> open(const std::string& display, GMainContext* context);
  ~X11Windows();
  X11Windows(const X11Windows&) = delete;
  X11Windows& operator=(const X11Windows&) = delete;

  // The viewable top-level windows of process `pid`.
  std::vector<X11Window> shown_by(pid_t pid);
  // A WM_DELETE_WINDOW message, as the close button of a window manager sends.
  void request_close(unsigned long window);

 private:
  struct Source;
  X11Windows() = default;
  void* display_ = nullptr;
  GSource* source_ = nullptr;
};

}  // namespace velomir::shell::chromium::e2e
