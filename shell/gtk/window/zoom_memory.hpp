// Zoom that follows the site, as in browsers: a page opens at the zoom level last chosen
// for its origin, in this run or an earlier one. The levels are kept in
// $XDG_STATE_HOME/<identifier>/zoom-levels.
#pragma once

#include <string>

#include <webkit/webkit.h>

namespace velomir::shell::gtk {

// From now on, every document `webview` shows takes its origin's remembered level, and
// every change of zoom (keys, wheel) is remembered for the origin of the document shown.
void remember_zoom(WebKitWebView* webview, const std::string& identifier);

}  // namespace velomir::shell::gtk
