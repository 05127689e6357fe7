// Web process side of naming who asks for a page's dialog or for full screen (see
// shell/gtk/core/page_asker_messages.hpp): every document of every frame, as it gets its
// window object, is watched from a script world of our own.
#pragma once

#include <string>

#include <webkit/webkit-web-process-extension.h>

namespace velomir::shell::gtk {

// A document as the asker the UI process is told of.
struct FrameAsker {
  guint64 page_id = 0;
  std::string origin;
  std::string address;
  bool top_document = false;
};

// The page's own world of a frame and ours, while a document gets its window object.
struct FrameWorlds {
  JSCContext* page;
  JSCContext* own;
};

// From now on, every document of every page of this process announces its dialogs and
// reports its full screen to its web view.
void report_page_askers(WebKitWebProcessExtension* extension);

// Sends `message` to the web view of page `page_id`, if the page is still there.
void send_to_view(guint64 page_id, WebKitUserMessage* message);

}  // namespace velomir::shell::gtk
