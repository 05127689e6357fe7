#pragma once

#include <optional>

#include <gtk/gtk.h>

#include "shell/context.hpp"

namespace velomir::shell::gtk {

// Gives the window the app's own icon (from the built-in context, not from an icon
// theme on disk) for as long as the window lives.
void apply_default_icon(GtkWindow* window, const std::optional<Icon>& icon);

}  // namespace velomir::shell::gtk
