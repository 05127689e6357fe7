// Starting the engine for the app's first window: Chromium in app mode on VeloMir's own
// profile (beside the WebKit one, never Chromium's default), its pipe watched from the
// main loop, and the browser-wide watchers (requests, targets, developer tools) in place
// before its window's first page runs.
#pragma once

#include <memory>
#include <string>

#include "base/result.hpp"
#include "shell/chromium/developer_tools_closer.hpp"
#include "shell/chromium/glib_connection_watch.hpp"
#include "shell/chromium/launch.hpp"
#include "shell/chromium/window_geometry.hpp"
#include "shell/shell.hpp"

namespace velomir::shell::chromium {

struct ChromiumApp;
class ChromiumDownloads;
class NetworkReturn;
class PagePermissions;
class PrintPreviewGuard;
class RequestInterception;
class TargetRoster;
class WindowActivation;

// Members go in reverse order: the watchers' subscriptions before the connection.
struct RunningEngine {
  RunningEngine(RunningChromium running, std::string blank);
  ~RunningEngine();

  RunningChromium chromium;
  // The data: page the window opens on, by which its page target is known.
  std::string blank_page;
  std::unique_ptr<GlibConnectionWatch> watch;
  std::unique_ptr<DeveloperToolsCloser> developer_tools_closer;
  std::unique_ptr<NetworkReturn> network_return;
  std::unique_ptr<PagePermissions> permissions;
  std::unique_ptr<PrintPreviewGuard> print_previews;
  std::unique_ptr<RequestInterception> interception;
  std::unique_ptr<TargetRoster> roster;
  // "main"'s size and state, as remembered and as it changes.
  std::unique_ptr<WindowGeometry> geometry;
  std::unique_ptr<ChromiumDownloads> downloads;
  // The pages' focus kept true to the X server's activation of their windows.
  std::unique_ptr<WindowActivation> activation;

  DevToolsConnection& connection() { return *chromium.connection; }
};

// $XDG_DATA_HOME/<identifier>/chromium.
std::string chromium_profile_folder(const std::string& identifier);

// What Chromium is started with for a first window described by `options`.
Result<LaunchRequest> launch_request(const ChromiumApp& app, const WebviewWindowBuilder::Options& options);

// Starts Chromium and its watchers; the window's page target is handed to the app's
// window without a page once Chromium shows it.
Result<std::unique_ptr<RunningEngine>> start_chromium(ChromiumApp& app, const WebviewWindowBuilder::Options& options);

}  // namespace velomir::shell::chromium
