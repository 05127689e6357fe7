#include "tests/e2e/copied_text.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <climits>

namespace velomir::e2e {

std::optional<std::string> clipboard_text(const std::string& display, std::chrono::milliseconds timeout) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return std::nullopt;
  Window requestor = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(x, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
  const Atom into = XInternAtom(x, "VELOMIR_TEST_CLIPBOARD", False);
  XConvertSelection(x, clipboard, utf8, into, requestor, CurrentTime);
  XFlush(x);

  std::optional<std::string> text;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool answered = false;
  while (!answered) {
    while (!answered && XPending(x) > 0) {
      XEvent event;
      XNextEvent(x, &event);
      if (event.type != SelectionNotify) continue;
      answered = true;
      if (event.xselection.property == None) break;
      Atom type = None;
      int format = 0;
      unsigned long items = 0, left = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(x, requestor, into, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &items,
                             &left, &data) == Success &&
          data && format == 8) {
        text = std::string(reinterpret_cast<const char*>(data), items);
      }
      if (data) XFree(data);
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (answered || wait.count() <= 0) break;
    pollfd ready{ConnectionNumber(x), POLLIN, 0};
    poll(&ready, 1, static_cast<int>(wait.count()));
  }
  XDestroyWindow(x, requestor);
  XCloseDisplay(x);
  return text;
}

std::string copy_until(const Desktop& desktop, const std::string& window, const std::string& expected,
                       std::chrono::milliseconds timeout) {
  std::string last;
  eventually([&] {
    desktop.xdotool({"windowfocus", "--sync", window});
    desktop.xdotool({"key", "--clearmodifiers", "ctrl+a", "ctrl+c"});
    last = clipboard_text(desktop.display()).value_or("");
    return last.find(expected) != std::string::npos;
  }, timeout, 250ms);
  return last;
}

}  // namespace velomir::e2e
