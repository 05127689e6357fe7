// A window the web app opened only for a download (a link to a file with target
// "_blank", a popup sent to one): its first answer is the download, and it has shown
// nothing but a blank page. It closes itself once the download starts, and the download
// shows in the window that opened it, judged there like any of that window's own.
#pragma once

#include <memory>

namespace velomir::shell::gtk {

struct WebkitWindow;

// The window a download that `started_in` began belongs to: its opener, when
// `started_in` was opened only for it (and then closes itself); `started_in` itself
// otherwise.
std::shared_ptr<WebkitWindow> window_for_download(const std::shared_ptr<WebkitWindow>& started_in);

}  // namespace velomir::shell::gtk
