// The commands pages may call: connect, enable_notifications, notify, print_page.
#pragma once

#include "shell/shell.hpp"

namespace velomir::app::commands {

// The shell's command handler: true when the name is one of ours (the call is then
// answered exactly once), false for every other name.
bool dispatch(const shell::AppHandle& app, shell::Invoke& call);

}  // namespace velomir::app::commands
