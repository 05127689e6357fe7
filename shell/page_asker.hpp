// Who asked for something a page can only ask for (a dialog, full screen): the asking
// document as its own web process saw it, and how the shell names it to the user. The
// engine doesn't say which frame asked; the backend finds out and fills this in.
#pragma once

#include <string>

namespace velomir::shell {

struct PageAsker {
  std::string origin;         // the document's origin, serialized ("null" when opaque)
  std::string address;        // the document's address
  bool top_document = false;  // false for a document in a frame
};

// The host (with its port when it isn't the scheme's own) that stands for the asker:
// its origin's; for an opaque origin (a sandboxed document), that of its own web
// address, the server it came from; empty when there is neither.
std::string asker_host(const PageAsker& asker);

// The heading of a page's dialog: "HOST meldt" for the top document, "Een ingesloten
// pagina op HOST meldt" for a frame, whatever its origin.
std::string dialog_heading(const PageAsker& asker);

// Whose full screen it is: "HOST" for the top document, "Een ingesloten pagina op HOST"
// for a frame.
std::string full_screen_owner(const PageAsker& asker);

}  // namespace velomir::shell
