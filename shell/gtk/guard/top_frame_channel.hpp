// UI process side of the top-level navigation check: the web processes' extension
// (web_extension/top_frame_guard.cpp) asks here, before the top-level document of a
// window sends a request, whether the window may go there; the window's navigation
// handler answers.
#pragma once

#include <memory>

namespace velomir::shell::gtk {
struct WebkitApp;
}

namespace velomir::shell::gtk {

// Sets up the web context so every web process loads the extension and can reach the
// socket this opens. Must run before anything is loaded. When the extension is not
// installed, top-level navigations are judged when their response arrives only.
void install_top_frame_channel(const std::shared_ptr<WebkitApp>& core);

// Removes the socket and its folder; the process is about to end.
void remove_top_frame_channel(WebkitApp& core);

}  // namespace velomir::shell::gtk
