// Addresses on the command line: the app's own, and those that a later start hands to
// the running app over the session bus (GApplication's command-line call), whose
// refusals go back to that start's standard error. GIO only, so the program's every
// engine takes this one path.
#pragma once

#include <gio/gio.h>

namespace velomir::shell::detail {
struct AppCore;
}
namespace velomir::shell::gtk {
struct WebkitApp;
}

namespace velomir::shell::gtk {

// The application flag that makes GApplication carry a later start's arguments.
inline constexpr GApplicationFlags kCommandLineFlags = G_APPLICATION_HANDLES_COMMAND_LINE;

// In the running app: its own command line activates it (the setup hook) and hands its
// arguments to the open handler; a later start's arguments go the same way.
void take_command_lines(GApplication* app, detail::AppCore& core);

// In a later start, after the running app was found: hands it this process's
// arguments and answers the exit status for this process.
int hand_over_arguments(GApplication* app, detail::AppCore& core);

// The same, for the GTK backend's GtkApplication.
void take_command_lines(WebkitApp& core);
int hand_over_arguments(WebkitApp& core);

}  // namespace velomir::shell::gtk
