// Whether a window is in front of the user: the one rule behind "tell the user only
// when they are not looking" (the notify command, the download bar's notifications),
// asked through the window questions that every backend answers.
#pragma once

#include <functional>

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velomir::shell {

// One of the window's questions (focused, minimized, visible); it may fail.
using PresenceQuestion = std::function<Result<bool>()>;

// In front: focused, not minimized, and visible. The questions are asked in that order,
// each only when the ones before leave the answer open, and a failed one counts the
// safe way for a notification: an unknown focus is "not in front" (so the user hears
// of it), an unknown minimized state is "not minimized" and an unknown visibility is
// "visible" (the window is focused, so the user most likely sees it).
bool in_front_of_user(const PresenceQuestion& focused, const PresenceQuestion& minimized,
                      const PresenceQuestion& visible);

inline bool in_front_of_user(const WebviewWindow& window) {
  return in_front_of_user([&window] { return window.is_focused(); },
                          [&window] { return window.is_minimized(); },
                          [&window] { return window.is_visible(); });
}

}  // namespace velomir::shell
