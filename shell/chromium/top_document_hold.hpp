// The hold of a window's top documents that come without a request the guard could
// pause (a frame's `top.location = "blob:…"`, say): the hold world's script is in the
// page before it runs, and stops every such document at its start, before the page's
// own scripts (top_document_hold_rule); the window then goes back to the page it
// showed. Once the window shows a web page, the blobs of that page's origin are let
// through when the window's rules admit them, so the web app's own blob page shows.
#pragma once

#include <memory>
#include <string>

#include "url/url.hpp"

namespace velomir::shell::chromium {

struct ChromiumWindow;
struct TopDocumentHold;

// Sends the hold world's script to the window's page (taken before the set-up's last
// command lets the page run). A window whose top documents can't be held can't be
// guarded: "main" ends the app, another window closes.
std::shared_ptr<TopDocumentHold> hold_top_documents(ChromiumWindow& window);

// Whether the window's top document at `address` (`text` as Chromium gives it) was held
// at its start: every hold script the page may have had then holds it.
bool was_held(const TopDocumentHold& hold, const std::string& text, const url::Url& address);

}  // namespace velomir::shell::chromium
