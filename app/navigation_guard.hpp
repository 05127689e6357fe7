// Decides every top-level navigation of the main window.
#pragma once

#include "app/allowed.hpp"
#include "shell/shell.hpp"
#include "url/url.hpp"

namespace velomir::app {

using NavigationVerdict = shell::NavigationDecision;

// The decision alone, without side effects. `builtin_origin`: where the engine serves
// the built-in pages.
NavigationVerdict judge_navigation(const url::Url& target, Allowed& allowed, std::string_view builtin_origin);

// An http(s) address of an origin connect admitted: a page of the web app or its
// sign-in server, never a built-in page.
bool is_admitted_web_address(const url::Url& address, Allowed& allowed);

// Whether the page at the top of the window may ask the user for device permissions:
// only the web app's pages, at an origin that connect admitted.
bool may_ask_permissions(const url::Url& page, Allowed& allowed);

// The guard bound to the window: admits, refuses, or names a web, mail or phone address
// it doesn't admit for the desktop's default handler. The shell does the hand-off, and
// only for a fresh action of the user's in the window: a page can't launch handlers.
shell::NavigationDecision navigation_guard(const shell::AppHandle& app, const url::Url& target);

}  // namespace velomir::app
