// Which top documents are held at their start: those that come without a request the
// guard could pause (blob:, filesystem:, data:, and about: other than about:blank), so
// that a frame's `top.location = "blob:…"` can't run a page of its own at the top
// before anyone has judged it. A world of the controller's own stops such a document
// before the page's first script, and the window goes back to the page it showed. Not
// held: the window's own first page, and a blob of an origin whose blobs the window's
// rules admit (the web app's own blob page), which Chromium can't load a second time
// once the page that made it is gone.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace velomir::shell::chromium {

// The isolated world the hold runs in (the page's scripts share its document, none of
// its objects).
inline constexpr std::string_view kHoldWorld = "velomir-top-hold";

// What a hold script lets through: the window's own first page (the controller's, of
// its colour) and the blobs of these origins (serialized, as `location.origin` has them).
struct HoldExceptions {
  std::string blank_page;
  std::set<std::string> blob_origins;
};

// Whether a top document at `address` (`text` as Chromium gives it) is held.
bool is_held_at_top(const std::string& text, const url::Url& address, const HoldExceptions& exceptions);

// The world's script for `exceptions`: in a top document the rule holds, it stops the
// document before the page's own scripts. In any other top document, it cancels the
// page's own navigations to a data: address whose base64 Chromium can't decode, which
// would put Chromium's error page in the page's place; any other data: address goes on.
std::string top_document_hold_script(const HoldExceptions& exceptions);

}  // namespace velomir::shell::chromium
