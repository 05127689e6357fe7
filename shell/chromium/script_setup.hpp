// What every target with the app's pages gets before it runs, the window's page and its
// frames of other sites alike: the page scripts (the bridge object, the plug-ins'), the
// input world, their bindings; and the watchers of its script contexts, presses and
// bridge calls.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace velomir::shell::chromium {

struct ChromiumApp;
struct ChromiumWindow;
struct ScriptTarget;

using SetupCommands = std::vector<std::pair<std::string, nlohmann::json>>;

// The commands, in the order the target must take them.
SetupCommands script_setup_commands(const ChromiumApp& app);

// Watches `target`'s contexts, input reports and (when the app has a bridge) its calls.
void watch_script_target(ChromiumWindow& window, ScriptTarget& target);

// Frames of other sites that Chromium runs in a process of their own are attached
// paused from the session of the target they are in, and set up before they run.
void watch_frame_targets(ChromiumWindow& window, ScriptTarget& parent);

// The command that has `target`'s own frames of other sites attached paused.
std::pair<std::string, nlohmann::json> attach_frames_command();

}  // namespace velomir::shell::chromium
