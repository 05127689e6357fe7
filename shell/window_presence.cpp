/*
 * Asks the window's questions lazily: a focus that is false or unknown ends it at once, and the
 * other two are never called.
 */
#include "shell/window_presence.hpp"

namespace velomir::shell {

bool in_front_of_user(const PresenceQuestion& focused, const PresenceQuestion& minimized,
                      const PresenceQuestion& visible) {
  Result<bool> is_focused = focused();
  if (!is_focused.ok() || !*is_focused) return false;
  Result<bool> is_minimized = minimized();
  if (is_minimized.ok() && *is_minimized) return false;
  Result<bool> is_visible = visible();
  return is_visible.ok() ? *is_visible : true;
}

}  // namespace velomir::shell
