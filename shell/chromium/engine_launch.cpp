#include "shell/chromium/engine_launch.hpp"

#include <glib.h>

#include <cstdlib>

#include "shell/chromium/blank_page.hpp"
#include "shell/chromium/builtin_pages.hpp"
#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/downloads.hpp"
#include "shell/chromium/network_return.hpp"
#include "shell/chromium/page_permissions_rule.hpp"
#include "shell/chromium/print_preview_guard.hpp"
#include "shell/chromium/profile_preferences.hpp"
#include "shell/chromium/quiet_opener.hpp"
#include "shell/chromium/request_interception.hpp"
#include "shell/chromium/target_roster.hpp"
#include "shell/chromium/window_activation.hpp"
#include "shell/chromium/window_state_file.hpp"

namespace velomir::shell::chromium {

RunningEngine::RunningEngine(RunningChromium running, std::string blank)
    : chromium(std::move(running)), blank_page(std::move(blank)) {}

RunningEngine::~RunningEngine() = default;

namespace {

constexpr const char* kDefaultBackground = "#ffffff";

bool is_hex_colour(const std::string& text) { return blank_page_url(text, "").ok(); }

std::string in_folder(const char* base, const std::string& identifier, const char* name) {
  return std::string(base) + G_DIR_SEPARATOR_S + identifier + G_DIR_SEPARATOR_S + name;
}

std::vector<std::string> environment_with_path(const std::string& path) {
  std::vector<std::string> environment;
  for (std::string& entry : current_environment()) {
    if (entry.rfind("PATH=", 0) != 0) environment.push_back(std::move(entry));
  }
  environment.push_back("PATH=" + path);
  return environment;
}

}  // namespace

std::string chromium_profile_folder(const std::string& identifier) {
  return in_folder(g_get_user_data_dir(), identifier, "chromium");
}

Result<LaunchRequest> launch_request(const ChromiumApp& app, const WebviewWindowBuilder::Options& options) {
  const Config& config = app.context.config;
  LaunchSettings settings;
  settings.profile_dir = chromium_profile_folder(config.identifier);
  // The class part of WM_CLASS is what the desktop entry's StartupWMClass names.
  settings.window_class = config.identifier;
  settings.background = is_hex_colour(options.background_color) ? options.background_color : kDefaultBackground;
  settings.title = options.title;
  // Chromium's whole window; the inner size is measured and set once the page is up.
  settings.width = options.width;
  settings.height = options.height;
  settings.extra_switches = {
      // A page kept for Back would come back without a request, unjudged, and keep its
      // process alive meanwhile; Back loads the page afresh instead, as in the WebKit engine.
      "--disable-features=BackForwardCache",
  };

  // One pass over the profile's preferences, Chromium's window placement forgotten with
  // it: how the window opens is the app's state file's to say (window_geometry).
  if (Result<void> kept = keep_profile_preferences(settings.profile_dir); !kept) return kept.error();
  const std::string opener = in_folder(g_get_user_runtime_dir(), config.identifier, "chromium-opener");
  if (Result<void> made = make_quiet_opener(opener); !made) return made.error();
  const char* path = std::getenv("PATH");
  return LaunchRequest{app.setup_of_engine.program, std::move(settings),
                       environment_with_path(path_with_quiet_opener(opener, path ? path : "")), std::nullopt};
}

Result<std::unique_ptr<RunningEngine>> start_chromium(ChromiumApp& app, const WebviewWindowBuilder::Options& options) {
  Result<LaunchRequest> request = launch_request(app, options);
  if (!request) return request.error();
  std::unique_ptr<WindowGeometry> geometry;
  std::shared_ptr<ChromiumWindow> first = app.window_without_page();
  if (first && first->rules().remembers_geometry) {
    geometry = std::make_unique<WindowGeometry>(files::window_state_file(app.context.config.identifier, options.label),
                                                options.min_size);
    // Chromium opens at the size it was left at; its window state follows once it shows.
    if (geometry->remembered()) {
      request->settings.width = geometry->remembered()->width;
      request->settings.height = geometry->remembered()->height;
    }
  }
  Result<std::string> blank = blank_page_url(request->settings.background, request->settings.title);
  if (!blank) return blank.error();
  Result<RunningChromium> running = launch_chromium(*request);
  if (!running) return fail("Chromium did not start: " + running.error().message);

  auto engine = std::make_unique<RunningEngine>(std::move(*running), std::move(*blank));
  engine->geometry = std::move(geometry);
  DevToolsConnection& connection = engine->connection();
  connection.on_closed([&app](const Error& why) { app.engine_ended(why); });
  engine->watch = std::make_unique<GlibConnectionWatch>(connection, nullptr);
  if (!app.setup_of_engine.developer_tools) {
    engine->developer_tools_closer = std::make_unique<DeveloperToolsCloser>(connection);
  }
  // Before the guard: each origin's refusal is in place before its document's request goes on.
  engine->permissions =
      std::make_unique<PagePermissions>(connection, std::string(app.builtin_origin()), app_asking_pages(app));
  engine->print_previews = std::make_unique<PrintPreviewGuard>(app, connection);
  // Requests are judged before the window's page exists, so none goes out unjudged.
  engine->interception = std::make_unique<RequestInterception>(app, connection);
  engine->downloads = std::make_unique<ChromiumDownloads>(app, connection);
  engine->roster = std::make_unique<TargetRoster>(app, connection, engine->blank_page);
  // The built-in pages hear of the network's return as they do on WebKitGTK.
  engine->network_return = std::make_unique<NetworkReturn>(app);
  engine->activation = std::make_unique<WindowActivation>(app, engine->chromium.process.pid());
  return engine;
}

}  // namespace velomir::shell::chromium
