/*
 * Keeps an X connection of its own and turns its events into three callbacks. connect() opens it,
 * looks up four atoms and selects events on the root; the constructor attaches its descriptor to
 * the GLib main loop, which calls read_events and through it handle. watch() adds a window to
 * watched_, the map of last known focus and mapping that handle updates and has_focus reads.
 * Methods that wait for replies also drain the event queue, so callbacks can run inside
 * chromium_windows, watch, is_active and tell_focus_lost, not just from the loop.
 */
#include "shell/chromium/x11_focus_watch.hpp"

#include <glib-unix.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace velomir::shell::chromium {

namespace {

// Owns a reply or error that xcb allocated with malloc and frees it at the end of the scope, early
// returns included. A failed request leaves the pointer null, so test it before using the arrow.
// Copying is deleted because two owners would free the same block twice.
template <typename Reply>
struct Freed {
  Reply* reply;
  explicit Freed(Reply* r) : reply(r) {}
  ~Freed() { std::free(reply); }
  Freed(const Freed&) = delete;
  Freed& operator=(const Freed&) = delete;
  Reply* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
};

// What X's focus events mean for a window's own focus, as Chromium reads them: a change
// within the window, towards the pointer's window or during a grab says nothing of it.
// ICCCM's WM_STATE values.
constexpr std::uint32_t kWithdrawnState = 0;
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;

bool tells_window_focus(std::uint8_t detail, std::uint8_t mode) {
  return detail != XCB_NOTIFY_DETAIL_INFERIOR && detail != XCB_NOTIFY_DETAIL_POINTER &&
         mode != XCB_NOTIFY_MODE_GRAB && mode != XCB_NOTIFY_MODE_UNGRAB;
}

}  // namespace

struct X11FocusWatch::Connection {
  xcb_connection_t* x = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t active_window = XCB_ATOM_NONE;
  xcb_atom_t client_list = XCB_ATOM_NONE;
  xcb_atom_t wm_pid = XCB_ATOM_NONE;
  xcb_atom_t wm_state = XCB_ATOM_NONE;

  // xcb_connect returns an object even when it fails, and that object has to be disconnected too;
  // the early returns in connect() rely on this.
  ~Connection() {
    if (x) xcb_disconnect(x);
  }
};

std::unique_ptr<X11FocusWatch> X11FocusWatch::connect(pid_t chromium, Events events) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  // In a Wayland session Chromium draws on Wayland; a connection would only start Xwayland.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) return nullptr;
  auto connection = std::make_unique<Connection>();
  int screen_number = 0;
  connection->x = xcb_connect(display, &screen_number);
  if (xcb_connection_has_error(connection->x)) return nullptr;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection->x));
  // Steps to the screen the display string names: ":0.1" gives screen_number 1, so one step.
  // Running out of screens leaves rem at 0, which is refused below.
  for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return nullptr;
  connection->root = screens.data->root;

  const char* names[] = {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST", "_NET_WM_PID", "WM_STATE"};
  xcb_intern_atom_cookie_t cookies[4];
  // The four requests go out before the first reply is awaited, which costs about one round trip
  // instead of four.
  for (int i = 0; i < 4; ++i) {
    cookies[i] = xcb_intern_atom(connection->x, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
  }
  xcb_atom_t* atoms[] = {&connection->active_window, &connection->client_list, &connection->wm_pid,
                         &connection->wm_state};
  for (int i = 0; i < 4; ++i) {
    Freed reply(xcb_intern_atom_reply(connection->x, cookies[i], nullptr));
    if (!reply) return nullptr;
    *atoms[i] = reply->atom;
  }
  // The root window tells of new top-level windows and of the window manager's active one.
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection->x, connection->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection->x);
  return std::unique_ptr<X11FocusWatch>(new X11FocusWatch(std::move(connection), chromium, std::move(events)));
}

X11FocusWatch::X11FocusWatch(std::unique_ptr<Connection> connection, pid_t chromium, Events events)
    : connection_(std::move(connection)), chromium_(chromium), events_(std::move(events)) {
  // The callback has no captures because GLib takes a plain function pointer; the object comes in
  // as user data, which is why the destructor must remove the source.
  source_ = g_unix_fd_add(
      xcb_get_file_descriptor(connection_->x), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](int, GIOCondition, gpointer self) -> gboolean {
        auto* watch = static_cast<X11FocusWatch*>(self);
        watch->read_events();
        if (!xcb_connection_has_error(watch->connection_->x)) return G_SOURCE_CONTINUE;
        // The display has gone: nothing more to watch.
        watch->source_ = 0;
        // Without a server no event would correct these entries any more; emptied, has_focus
        // answers false.
        watch->watched_.clear();
        return G_SOURCE_REMOVE;
      },
      this);
}

X11FocusWatch::~X11FocusWatch() {
  // Runs before the members are destroyed, so the loop stops polling the descriptor before
  // Connection closes it.
  if (source_) g_source_remove(source_);
}

// While xcb waits for a reply it also reads events off the socket into its own queue. The
// descriptor may then have nothing left to wake the main loop, so methods that make round trips
// call this themselves.
void X11FocusWatch::read_events() {
  // Events a round trip of ours queued are read by the loop that is already reading.
  if (reading_) return;
  // A callback started by handle may call back into this class, for example is_active. The flag
  // makes the nested call return at once, and events keep their order.
  reading_ = true;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->x)) {
    handle(event);
    std::free(event);
  }
  reading_ = false;
}

void X11FocusWatch::handle(const void* raw) {
  const auto* event = static_cast<const xcb_generic_event_t*>(raw);
  // Events another client sent (our own among them) are no word of the X server's.
  if (event->response_type & 0x80) return;
  switch (event->response_type & 0x7f) {
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
      const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
      auto watched = watched_.find(focus->event);
      if (watched == watched_.end() || !tells_window_focus(focus->detail, focus->mode)) return;
      const bool gained = (event->response_type & 0x7f) == XCB_FOCUS_IN;
      const bool had = watched->second.focused;
      watched->second.focused = gained;
      // Told only on the change from unfocused to focused: a second focus-in, or one for a focus
      // that watch() had already found, is silent.
      if (gained && !had && events_.focus_gained) events_.focus_gained(focus->event);
      return;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
      auto watched = watched_.find(unmap->window);
      // The window's own copy; the root's of the same unmapping is left.
      if (watched == watched_.end() || unmap->event != unmap->window) return;
      // Taken before the flag is cleared, because only a window that had the focus matters from
      // here on.
      const bool had = watched->second.focused;
      watched->second.mapped = false;
      watched->second.focused = false;
      if (!had) return;
      // A window manager minimizes by unmapping too: its verdict on the window comes next.
      std::optional<std::uint32_t> state = manager_state(unmap->window);
      // Three outcomes: still normal means the manager has not decided, so the WM_STATE change is
      // awaited; no state means no manager holds the window, so the loss is told now; iconic means
      // minimized, and nothing is told.
      if (state == kNormalState) {
        watched->second.awaiting_manager = true;
      } else if (!state && events_.unmapped_with_focus) {
        events_.unmapped_with_focus(unmap->window);
      }
      return;
    }
    case XCB_MAP_NOTIFY: {
      const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
      // Mapping a watched top-level window can bring two copies: the root's, which reports a
      // change among the windows, and the window's own, which updates its entry.
      if (map->event == connection_->root) {
        if (events_.windows_changed) events_.windows_changed();
        return;
      }
      auto watched = watched_.find(map->window);
      if (watched != watched_.end()) {
        watched->second.mapped = true;
        // Mapped again before the manager decided: the wait ends, or a later withdrawal would be
        // told as the outcome of this old unmapping.
        watched->second.awaiting_manager = false;
      }
      return;
    }
    case XCB_CONFIGURE_NOTIFY: {
      // A top-level window moved or took its size: one not yet found may now be where
      // Chromium says its window is.
      const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
      if (configure->event == connection_->root && events_.windows_changed) events_.windows_changed();
      return;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* destroy = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
      // The entry goes with the window, so has_focus cannot answer from a window that no longer
      // exists.
      if (destroy->event == destroy->window) watched_.erase(destroy->window);
      return;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      // This event comes when the property is set and when it is deleted, so the value is read
      // afresh to tell the two apart.
      if (property->atom == connection_->wm_state) {
        auto watched = watched_.find(property->window);
        if (watched == watched_.end() || !watched->second.awaiting_manager) return;
        std::optional<std::uint32_t> state = manager_state(property->window);
        if (state == kNormalState) return;
        // Iconic: minimized, which Chromium hears of by itself. Gone: withdrawn.
        watched->second.awaiting_manager = false;
        if (!state && events_.unmapped_with_focus) events_.unmapped_with_focus(property->window);
        return;
      }
      if (property->window != connection_->root) return;
      if (property->atom == connection_->active_window) {
        // The window manager may name the active window after the focus has come: the
        // window is active only now.
        std::optional<XWindowId> active = active_window();
        auto watched = active ? watched_.find(*active) : watched_.end();
        // Covers the order in which focus comes first and the active window is named second. In
        // the opposite order the focus flag is still false here, and the focus-in event does the
        // telling.
        if (watched != watched_.end() && watched->second.focused && events_.focus_gained) {
          events_.focus_gained(*active);
        }
      }
      if (property->atom == connection_->active_window || property->atom == connection_->client_list) {
        if (events_.windows_changed) events_.windows_changed();
      }
      return;
    }
    default:
      return;
  }
}

// Reads one 32-bit unit. A missing property or one of another type comes back with an empty value,
// which the length check turns into nullopt.
std::optional<std::uint32_t> X11FocusWatch::cardinal_property(XWindowId window, std::uint32_t atom) {
  Freed reply(xcb_get_property_reply(
      connection_->x, xcb_get_property(connection_->x, 0, window, atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.reply) < 4) return std::nullopt;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.reply));
}

// A root property that holds 0 gives the id 0 rather than nullopt: a manager is there but names no
// window, so is_active answers false for a real one.
std::optional<XWindowId> X11FocusWatch::active_window() {
  std::vector<XWindowId> active = window_list_property(connection_->root, connection_->active_window);
  if (active.empty()) return std::nullopt;
  return active.front();
}

// Asks for two units but uses the first, the state. Withdrawn and absent are folded into nullopt,
// so callers need a single test for a window no manager holds.
std::optional<std::uint32_t> X11FocusWatch::manager_state(XWindowId window) {
  Freed reply(xcb_get_property_reply(
      connection_->x, xcb_get_property(connection_->x, 0, window, connection_->wm_state, connection_->wm_state, 0, 2),
      nullptr));
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.reply) < 4) return std::nullopt;
  const std::uint32_t state = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.reply));
  if (state == kWithdrawnState) return std::nullopt;
  return state;
}

// Reads at most 4096 ids; a longer list is cut there. A missing property or one of another type
// gives an empty list.
std::vector<XWindowId> X11FocusWatch::window_list_property(XWindowId window, std::uint32_t atom) {
  Freed reply(xcb_get_property_reply(
      connection_->x, xcb_get_property(connection_->x, 0, window, atom, XCB_ATOM_WINDOW, 0, 4096), nullptr));
  std::vector<XWindowId> windows;
  if (!reply || reply->format != 32) return windows;
  const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.reply));
  // The length is in bytes and an id takes four: 12 bytes are 3 ids.
  windows.assign(ids, ids + xcb_get_property_value_length(reply.reply) / 4);
  return windows;
}

std::vector<XWindowPlace> X11FocusWatch::chromium_windows() {
  xcb_connection_t* x = connection_->x;
  // The window manager's list of the windows it manages; with none, the root's children.
  std::vector<XWindowId> candidates = window_list_property(connection_->root, connection_->client_list);
  if (candidates.empty()) {
    Freed tree(xcb_query_tree_reply(x, xcb_query_tree(x, connection_->root), nullptr));
    if (tree) {
      const xcb_window_t* children = xcb_query_tree_children(tree.reply);
      candidates.assign(children, children + xcb_query_tree_children_length(tree.reply));
    }
  }
  std::vector<XWindowPlace> found;
  for (XWindowId id : candidates) {
    Freed attributes(xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, id), nullptr));
    // A window may vanish between the listing and this question, which gives a null reply and
    // skips it. Override-redirect windows, such as menus and tooltips, bypass the window manager
    // and are left out.
    if (!attributes || attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    std::optional<std::uint32_t> pid = cardinal_property(id, connection_->wm_pid);
    if (!pid || static_cast<pid_t>(*pid) != chromium_) continue;
    Freed geometry(xcb_get_geometry_reply(x, xcb_get_geometry(x, id), nullptr));
    // Geometry gives a position relative to the parent, which may be the manager's frame, so the
    // window's own corner is translated to the root. A window at (4, 24) in a borderless frame at
    // (100, 200) is placed at (104, 224).
    Freed origin(xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, id, connection_->root, 0, 0), nullptr));
    if (!geometry || !origin) continue;
    found.push_back({id, origin->dst_x, origin->dst_y, geometry->width, geometry->height});
  }
  read_events();
  return found;
}

void X11FocusWatch::watch(XWindowId window) {
  xcb_connection_t* x = connection_->x;
  const std::uint32_t mask =
      XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
  // The checked form waits for the server's verdict, so a window that is already gone is found
  // here and gets no entry.
  Freed error(xcb_request_check(x, xcb_change_window_attributes_checked(x, window, XCB_CW_EVENT_MASK, &mask)));
  if (error) return;
  // Its state now, after the selection: any change from here on comes as an event.
  Freed attributes(xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr));
  Freed focus(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
  Watched state;
  state.mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  // A focus the window already has is recorded without calling focus_gained; the caller can ask
  // for it with has_focus or is_active.
  state.focused = focus && focus->focus == window;
  // Stored before the queue is drained, because handle ignores focus events of windows that have
  // no entry. Watching a window again starts its entry afresh.
  watched_[window] = state;
  read_events();
}

void X11FocusWatch::forget(XWindowId window) {
  if (watched_.erase(window) == 0) return;
  const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
  // Clears this connection's selection only, as X keeps a mask for each client. If the window is
  // gone, the error arrives in the event queue with type 0, which handle lets fall through to its
  // default.
  xcb_change_window_attributes(connection_->x, window, XCB_CW_EVENT_MASK, &none);
  xcb_flush(connection_->x);
}

bool X11FocusWatch::has_focus(XWindowId window) const {
  auto watched = watched_.find(window);
  return watched != watched_.end() && watched->second.focused;
}

// Asks the server instead of watched_, so it also works for a window that isn't watched. Both
// requests are sent before either reply is awaited.
bool X11FocusWatch::is_active(XWindowId window) {
  xcb_connection_t* x = connection_->x;
  auto focus_cookie = xcb_get_input_focus(x);
  auto attributes_cookie = xcb_get_window_attributes(x, window);
  Freed focus(xcb_get_input_focus_reply(x, focus_cookie, nullptr));
  Freed attributes(xcb_get_window_attributes_reply(x, attributes_cookie, nullptr));
  std::optional<XWindowId> active = active_window();
  // Callbacks may run here, but the answer below rests on the replies already taken.
  read_events();
  if (!focus || focus->focus != window || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
    return false;
  }
  // Without a window manager that keeps it, the input focus alone says which is active.
  return !active || *active == window;
}

// Checks the present state with the server first, since the loss was noticed from an event and the
// window may have been mapped, focused or minimized since. A missing reply also ends it without
// sending.
void X11FocusWatch::tell_focus_lost(XWindowId window) {
  xcb_connection_t* x = connection_->x;
  auto focus_cookie = xcb_get_input_focus(x);
  auto attributes_cookie = xcb_get_window_attributes(x, window);
  Freed focus(xcb_get_input_focus_reply(x, focus_cookie, nullptr));
  Freed attributes(xcb_get_window_attributes_reply(x, attributes_cookie, nullptr));
  const bool minimized = manager_state(window) == kIconicState;
  read_events();
  if (!focus || !attributes || focus->focus == window || attributes->map_state == XCB_MAP_STATE_VIEWABLE ||
      minimized) {
    return;
  }
  // Chromium clears its window's focus at the unmapping without telling the window's
  // views, so its page stays focused; a focus-in and a focus-out make it act on the loss.
  for (std::uint8_t type : {std::uint8_t{XCB_FOCUS_IN}, std::uint8_t{XCB_FOCUS_OUT}}) {
    // An X event is 32 bytes on the wire and xcb_send_event copies that many, more than the focus
    // struct holds; the zeroed buffer supplies the rest.
    char bytes[32] = {};
    auto* event = reinterpret_cast<xcb_focus_in_event_t*>(bytes);
    event->response_type = type;
    event->detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    event->event = window;
    event->mode = XCB_NOTIFY_MODE_NORMAL;
    xcb_send_event(x, 0, window, XCB_EVENT_MASK_FOCUS_CHANGE, bytes);
  }
  // No reply is awaited after the two events, so without the flush they could stay in xcb's output
  // buffer.
  xcb_flush(x);
}

}  // namespace velomir::shell::chromium
