// Decides every top-level navigation of the main window.
#pragma once

#include "app/allowed.hpp"
#include "shell/shell.hpp"
#include "url/url.hpp"

namespace velomir::app {

enum class NavigationVerdict { kAdmit, kHandOff, kRefuse };

// The decision alone, without side effects.
NavigationVerdict judge_navigation(const url::Url& target, Allowed& allowed);

// Whether the page at the top of the window may ask the user for device permissions:
// only the web app's pages, at an origin that connect admitted.
bool may_ask_permissions(const url::Url& page, Allowed& allowed);

// The guard bound to the window: hands web, mail and phone addresses that it doesn't
// admit to the system's default handler, and answers whether the window may go there.
bool navigation_guard(const shell::AppHandle& app, const url::Url& target);

}  // namespace velomir::app
