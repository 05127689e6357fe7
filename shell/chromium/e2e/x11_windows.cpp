/*
 * Reads window state straight from the X server and ties the X connection to a GLib main loop.
 * open() connects, selects events on the root window and attaches a custom source; whenever events
 * arrive, the source drains them, which wakes the loop so that a waiting test can look again.
 * shown_by() and request_close() use the same connection, so events read along with their replies
 * land in the queue the source checks.
 */
#include "shell/chromium/e2e/x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>

namespace velomir::shell::chromium::e2e {

namespace {

Display* as_display(void* display) { return static_cast<Display*>(display); }

// Events can sit in Xlib's queue, read along with a reply, while the socket has nothing
// more: the source is ready whenever the queue holds any, not only when the socket does.
struct XEventSource {
  // Must stay first: GLib allocates the whole struct and hands back a GSource pointer, which the
  // callbacks cast to XEventSource.
  GSource base;
  Display* display;
  gpointer fd_tag;
};

gboolean prepare(GSource* base, gint* timeout) {
  auto* source = reinterpret_cast<XEventSource*>(base);
  *timeout = -1;
  // Requests still in Xlib's buffer go out before the loop sleeps, or their events might never
  // come.
  XFlush(source->display);
  return XQLength(source->display) > 0;
}

gboolean check(GSource* base) {
  auto* source = reinterpret_cast<XEventSource*>(base);
  return XQLength(source->display) > 0 || g_source_query_unix_fd(base, source->fd_tag) != 0;
}

// XPending also reads what waits on the socket, so the loop ends with the queue empty; events left
// in it would make prepare() report ready again at once.
gboolean dispatch(GSource* base, GSourceFunc, gpointer) {
  auto* source = reinterpret_cast<XEventSource*>(base);
  // The events matter only as a wake-up: the tests ask the server for the state itself.
  while (XPending(source->display) > 0) {
    XEvent event;
    XNextEvent(source->display, &event);
  }
  return G_SOURCE_CONTINUE;
}

GSourceFuncs x_event_source_funcs = {prepare, check, dispatch, nullptr, nullptr, nullptr};

// Chromium's own windows report errors for windows that went away between the query
// and the question; they are no failure of the test.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

std::optional<long> window_pid(Display* display, Window window) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success) {
    return std::nullopt;
  }
  std::optional<long> pid;
  // Xlib returns format 32 items as longs, 8 bytes each on 64-bit Linux, so the value is read as
  // unsigned long. A window without the property gives type None and so no pid.
  if (data && type == XA_CARDINAL && format == 32 && count == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return pid;
}

}  // namespace

Result<std::unique_ptr<X11Windows>> X11Windows::open(const std::string& display_name, GMainContext* context) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return fail("cannot open the display " + display_name);
  // Xlib's default handler ends the process on an error; this replacement holds for the whole
  // process, not just this connection.
  XSetErrorHandler(ignore_errors);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask | PropertyChangeMask);
  XFlush(display);
  std::unique_ptr<X11Windows> windows(new X11Windows());
  windows->display_ = display;
  windows->source_ = g_source_new(&x_event_source_funcs, sizeof(XEventSource));
  auto* source = reinterpret_cast<XEventSource*>(windows->source_);
  source->display = display;
  source->fd_tag = g_source_add_unix_fd(windows->source_, ConnectionNumber(display), G_IO_IN);
  g_source_attach(windows->source_, context);
  return windows;
}

X11Windows::~X11Windows() {
  // The source goes before the display, since its callbacks use the connection.
  g_source_destroy(source_);
  g_source_unref(source_);
  XCloseDisplay(as_display(display_));
}

std::vector<X11Window> X11Windows::shown_by(pid_t pid) {
  Display* display = as_display(display_);
  Window root_return, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<X11Window> shown;
  // Only direct children of the root are listed, so a window reparented into a window manager's
  // frame would not be found.
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return shown;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // The window may have gone since the query; it is skipped.
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    // Override-redirect windows, such as menus and tooltips, bypass the window manager and don't
    // count.
    if (attributes.map_state != IsViewable || attributes.override_redirect) continue;
    if (window_pid(display, children[i]) != static_cast<long>(pid)) continue;
    X11Window window{children[i], "", "", attributes.width, attributes.height};
    XClassHint hint{};
    if (XGetClassHint(display, children[i], &hint)) {
      window.instance = hint.res_name ? hint.res_name : "";
      window.window_class = hint.res_class ? hint.res_class : "";
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    shown.push_back(window);
  }
  if (children) XFree(children);
  return shown;
}

void X11Windows::request_close(unsigned long window) {
  Display* display = as_display(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the message to the client that created the
  // window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

}  // namespace velomir::shell::chromium::e2e
