// Web process side of naming whose full screen it is: a document whose own element
// went full screen reports it to the web view. A frame's element going full screen
// puts the frame's element in its parent document full screen as well; only the
// document whose element it is reports.
#pragma once

#include "shell/gtk/guard/web_extension/page_askers.hpp"

namespace velomir::shell::gtk {

// Listens, in our world, for the document's full-screen changes.
void report_full_screen(const FrameWorlds& worlds, const FrameAsker& asker);

}  // namespace velomir::shell::gtk
