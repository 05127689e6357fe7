// A page's print dialog, by the window's print rule (shell/page_activation.hpp): the
// engine asks before it opens one, and it opens only when the rule lets it.
#pragma once

namespace velomir::shell::gtk {

struct WebkitWindow;

void watch_page_printing(WebkitWindow& window);

}  // namespace velomir::shell::gtk
