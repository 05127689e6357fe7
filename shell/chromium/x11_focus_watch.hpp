// The X server's word on the input focus of Chromium's windows, from an X connection of
// the controller's own that the main loop reads: which windows are Chromium's, where
// they are, and when one of them gains the focus or loses it unnoticed by Chromium.
//
// Chromium misses two changes of its own window's activation on X: a window unmapped by
// another program while it has the focus stays "active" for Chromium (its page keeps
// the focus), and a window restored from minimized becomes active without its page
// getting the focus back. This watch tells of both; the controller puts them right.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "shell/chromium/window_place.hpp"

namespace velomir::shell::chromium {


class X11FocusWatch {
 public:
  struct Events {
    // A watched window has been given the input focus, or, having it, has been named
    // the active window by the window manager.
    std::function<void(XWindowId)> focus_gained;
    // A watched window was unmapped while it had the focus, and not minimized: the X
    // server took the focus away without a change Chromium acts on. Under a window
    // manager, told once the manager has withdrawn the window.
    std::function<void(XWindowId)> unmapped_with_focus;
    // Top-level windows came, moved or the active one changed: a window not yet found may
    // be there.
    std::function<void()> windows_changed;
  };

  // Nothing without an X display (DISPLAY unset, or no server answers it) or in a Wayland
  // session (WAYLAND_DISPLAY set), where Chromium's windows aren't X windows.
  static std::unique_ptr<X11FocusWatch> connect(pid_t chromium, Events events);
  ~X11FocusWatch();
  X11FocusWatch(const X11FocusWatch&) = delete;
  X11FocusWatch& operator=(const X11FocusWatch&) = delete;

  // Chromium's mapped, managed top-level windows (by _NET_WM_PID), where they are now.
  std::vector<XWindowPlace> chromium_windows();
  // Starts watching one of them: its focus and its mapping.
  void watch(XWindowId window);
  void forget(XWindowId window);
  // The window has the input focus now and, when a window manager keeps the active
  // window on the root window, is that active window.
  bool is_active(XWindowId window);
  // Whether it had the focus by the last event seen.
  bool has_focus(XWindowId window) const;
  // Tells Chromium's window that it lost the focus: a focus-in and a focus-out, as the
  // X server would send them, so Chromium acts on the loss it missed. Only while the
  // window neither is mapped, nor minimized, nor has the focus: a minimized window that
  // Chromium takes for active again is restored by Chromium.
  void tell_focus_lost(XWindowId window);

 private:
  struct Connection;
  struct Watched {
    bool focused = false;
    bool mapped = true;
    // Unmapped with the focus while a window manager had it: minimized or withdrawn?
    bool awaiting_manager = false;
  };
  X11FocusWatch(std::unique_ptr<Connection> connection, pid_t chromium, Events events);

  void read_events();
  void handle(const void* event);
  std::optional<std::uint32_t> cardinal_property(XWindowId window, std::uint32_t atom);
  // The root's _NET_ACTIVE_WINDOW; none without a window manager that keeps it.
  std::optional<XWindowId> active_window();
  // The ICCCM state the window manager gave the window (1 normal, 3 iconic); none when
  // no window manager manages it (or has withdrawn it).
  std::optional<std::uint32_t> manager_state(XWindowId window);
  std::vector<XWindowId> window_list_property(XWindowId window, std::uint32_t atom);

  std::unique_ptr<Connection> connection_;
  pid_t chromium_;
  Events events_;
  std::map<XWindowId, Watched> watched_;
  unsigned source_ = 0;
  bool reading_ = false;
};

}  // namespace velomir::shell::chromium
