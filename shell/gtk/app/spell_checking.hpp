// Spelling checked as the user types, in the user's languages and Dutch, with the
// engine's suggestions in the right-click menu.
#pragma once

#include <webkit/webkit.h>

namespace velomir::shell::gtk {

// Turns spell checking on for every web view of `context`, with the dictionaries that
// are installed for the locale's languages and Dutch; leaves it off when there are none.
void enable_spell_checking(WebKitWebContext* context);

}  // namespace velomir::shell::gtk
