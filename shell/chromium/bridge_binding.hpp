// The script bridge on Chromium: a call reaches the controller through the bridge's
// Runtime binding, and goes the bridge's one road (take_bridge_call) with the origin
// Chromium gives the calling script context, never one the page says; its one answer
// goes back into that very context (dropped when the context has gone).
#pragma once

namespace velomir::shell::chromium {

struct ChromiumWindow;
struct ScriptTarget;

// The calls of `target`'s pages (the window's page, or one of its frames of other sites).
void take_bridge_calls(ChromiumWindow& window, ScriptTarget& target);

}  // namespace velomir::shell::chromium
