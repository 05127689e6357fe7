// Scripts every page gets before its own, whatever the engine: the same page API on
// every backend.
#pragma once

#include <string>

namespace velomir::shell {

// Pages keep the standard Notification interface, which reports permission "granted"
// and shows nothing: native notifications go through `notify`, whose rules (the window
// not in front, the cut) a page can't get around this way.
std::string notification_page_script();

}  // namespace velomir::shell
