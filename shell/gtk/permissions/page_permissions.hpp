// Pages' requests for location, camera, microphone, clipboard, pointer lock, storage
// access and media keys: a Dutch prompt for pages the window admits, refused without
// one for every other page.
#pragma once

#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/shell.hpp"

namespace velomir::shell::gtk {

// Handles `webview`'s permission requests. `admitted` says whether the window's page
// may ask at all; remembered answers live in `store_path`.
void handle_page_permissions(GtkWindow* window, WebKitWebView* webview, PageCheck admitted,
                             std::string store_path);

// The file of remembered answers: in the app's data folder, beside the web profile.
// Deleting it makes every page ask again.
std::string page_permissions_file(const std::string& identifier);

}  // namespace velomir::shell::gtk
