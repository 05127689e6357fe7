// Web process side of naming who asked for a page's dialog: each document's alert,
// confirm and prompt announce the call to the web view before they ask the engine for
// the dialog, and say when it is over.
#pragma once

#include "shell/gtk/guard/web_extension/page_askers.hpp"

namespace velomir::shell::gtk {

// Puts announcing alert, confirm and prompt on the document's window in the page's
// world, in place of the engine's own.
void announce_dialogs(const FrameWorlds& worlds, const FrameAsker& asker);

}  // namespace velomir::shell::gtk
