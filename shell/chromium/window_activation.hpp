// Each window's page focused exactly while the X server has its window active, where
// Chromium on X doesn't keep them together by itself: a window given the focus again
// after a restore from minimized (or a map by another program) whose page stays
// unfocused gets Page.bringToFront, sent only while that window is the active one; a
// window unmapped by another program while it had the focus is told the loss Chromium
// missed. Without X (or when a window can't be told apart) nothing changes.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "shell/chromium/x11_focus_watch.hpp"

namespace velomir::shell::chromium {

struct ChromiumApp;
struct ChromiumWindow;

class WindowActivation {
 public:
  WindowActivation(ChromiumApp& app, pid_t chromium);
  ~WindowActivation();
  WindowActivation(const WindowActivation&) = delete;
  WindowActivation& operator=(const WindowActivation&) = delete;

  // The window's page told of a change of its focus or visibility: its X window is
  // looked for while not yet known.
  void window_changed(ChromiumWindow& window);

 private:
  struct Bound {
    std::weak_ptr<ChromiumWindow> window;
    bool bringing = false;          // a Page.bringToFront not yet answered
    bool lost_while_bringing = false;  // unmapped with the focus meanwhile
  };

  void find_all();
  void find(ChromiumWindow& window);
  void bind(ChromiumWindow& window, const ChromiumBounds& bounds);
  Bound* bound(XWindowId id);
  void focus_gained(XWindowId id);
  void unmapped_with_focus(XWindowId id);
  void bring_page_focus(XWindowId id);

  ChromiumApp& app_;
  std::unique_ptr<X11FocusWatch> x_;
  std::map<XWindowId, Bound> bound_;
  std::set<std::string> asking_;  // page targets whose window bounds are being asked
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velomir::shell::chromium
