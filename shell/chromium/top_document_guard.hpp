// The top document of a window goes only where the window's rules say, decided before
// any request leaves: every document request of its main frame (each redirect hop too)
// is put to the rules; a hand-off to the desktop needs a fresh press in the page. The
// built-in pages load at the top only when the app sent the window there (or the user
// reloads one, or goes back to it): no web page can open them.
#pragma once

#include <string>

#include "url/url.hpp"

namespace velomir::shell::chromium {

struct ChromiumWindow;

enum class TopDocumentVerdict {
  kGoOn,          // the request goes out
  kServeBuiltin,  // a built-in page: the controller answers it
  kStay,          // the window stays where it is
};

// The verdict on a document request of the window's main frame for `url`; `redirected`
// for a redirect hop of a navigation under way.
TopDocumentVerdict judge_top_document(ChromiumWindow& window, const std::string& url, bool redirected);

// Notes where the window's frames set off to, for the press rule, and hands off by the
// window's rules what never becomes a request of its top document: mailto: and tel:
// addresses, new windows for other sites; decides about the app windows it asks for.
void watch_navigation_starts(ChromiumWindow& window);

// A link of the top document to a scheme the desktop handles (mailto:, tel:, ...) that
// the user clicked and the page kept from Chromium: judged as Chromium's navigation to
// it would be.
void follow_link_without_request(ChromiumWindow& window, const std::string& address);

// A new window for `target` that the app's guard hands off goes to the desktop's default
// handler for a fresh press. False when it didn't.
bool hand_off_new_window(ChromiumWindow& window, const url::Url& target);

// Hands `target` to the desktop's default handler when a fresh press of the user's in
// the page allows it, and uses the press up. False when it didn't.
bool hand_off_for_user(ChromiumWindow& window, const url::Url& target);

}  // namespace velomir::shell::chromium
