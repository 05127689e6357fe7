// Downloads of the GTK backend: what the engine tells of each for the shell's rules of
// which may begin (shell/download_admission.hpp, shell/download_burst.hpp), where it is
// written, and the bar that shows it. The engine reports every download on the app's
// network session; each is tied to the window whose web view started it.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace velomir::shell::gtk {

struct WebkitApp;
struct WebkitWindow;

// Takes charge of every download of the app's network session. Call once, at build.
void watch_downloads(WebkitApp& app);

// Puts the window's download bar into `content` (the vertical box that holds the web
// view, below it) and starts noting the user's clicks that may lead to a download.
// Call before the window's own decide-policy and user-message-received handlers are
// connected, so clicks are seen whatever the window decides about them, and so are the
// top document's reports of the user's presses, which the window takes for itself.
void install_downloads(WebkitWindow& window, GtkBox* content);

// For the response of an admitted top-level page: one the engine can't show is
// downloaded instead of being dropped. FALSE leaves the decision to the engine's
// default, which shows what it can and downloads attachments.
gboolean download_if_undisplayable(WebKitPolicyDecision* decision);

}  // namespace velomir::shell::gtk
