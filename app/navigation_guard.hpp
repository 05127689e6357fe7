// Decides every top-level navigation of the main window.
#pragma once

#include <string>

#include "app/allowed.hpp"
#include "shell/shell.hpp"
#include "url/url.hpp"

namespace velomir::app {

enum class NavigationVerdict { kAdmit, kHandOff, kRefuse };

// The decision alone, without side effects.
NavigationVerdict judge_navigation(const url::Url& target, Allowed& allowed);

// The address given to the default handler for a handed-off target: the URL itself,
// except that a mail address loses the fields that would attach files.
std::string handed_off_address(const url::Url& target);

// The guard bound to the window: hands web, mail and phone addresses that it doesn't
// admit to the system's default handler, and answers whether the window may go there.
bool navigation_guard(const shell::AppHandle& app, const url::Url& target);

}  // namespace velomir::app
