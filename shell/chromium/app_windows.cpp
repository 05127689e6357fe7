#include "shell/chromium/app_windows.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/engine_launch.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/chromium/page_setup.hpp"

namespace velomir::shell::chromium {

namespace {

using namespace std::chrono_literals;

// Chromium makes the page target for a window at once; a verdict left longer than this
// belongs to a request Chromium dropped.
constexpr auto kVerdictLife = 10s;

bool has_feature(const nlohmann::json& features, std::string_view name) {
  if (!features.is_array()) return false;
  return std::any_of(features.begin(), features.end(), [name](const nlohmann::json& feature) {
    return feature.is_string() && feature.get<std::string>() == name;
  });
}

bool has_placement(const nlohmann::json& features) {
  if (!features.is_array()) return false;
  return std::any_of(features.begin(), features.end(), [](const nlohmann::json& feature) {
    if (!feature.is_string()) return false;
    const std::string text = feature.get<std::string>();
    return text.rfind("left=", 0) == 0 || text.rfind("top=", 0) == 0 || text.rfind("width=", 0) == 0 ||
           text.rfind("height=", 0) == 0;
  });
}

void drop_stale_verdicts(ChromiumWindow& window) {
  const auto now = std::chrono::steady_clock::now();
  while (!window.open_verdicts.empty() && now - window.open_verdicts.front().when > kVerdictLife) {
    window.open_verdicts.pop_front();
  }
}

std::shared_ptr<ChromiumWindow> opener_of(ChromiumApp& app, const std::string& opener_id) {
  std::shared_ptr<ChromiumWindow> opener = app.window_of_frame(opener_id);
  return opener && !opener->closed && opener->ready ? opener : nullptr;
}

}  // namespace

std::optional<WindowKind> kind_of_chromium_window(const nlohmann::json& window_features) {
  if (has_feature(window_features, "persistent")) return WindowKind::kApp;
  // Chromium names the bars only of a window that shows them: a tabbed browser window.
  if (has_feature(window_features, "toolbar")) return std::nullopt;
  OpenedWindowFeatures features;
  features.location_bar = false;  // Chromium's popups show no location bar of the page's
  features.tool_bar = false;
  features.menu_bar = has_feature(window_features, "menubar");
  features.status_bar = has_feature(window_features, "status");
  features.scrollbars = has_feature(window_features, "scrollbars");
  features.resizable = has_feature(window_features, "resizable");
  features.placed = has_placement(window_features);
  return kind_of_opened_window(features);
}

void expect_new_window(ChromiumWindow& opener, std::optional<WindowKind> kind) {
  drop_stale_verdicts(opener);
  opener.open_verdicts.push_back({kind, std::chrono::steady_clock::now()});
}

bool is_expected_new_window(ChromiumApp& app, const nlohmann::json& target_info) {
  std::shared_ptr<ChromiumWindow> opener = opener_of(app, string_field(target_info, "openerId"));
  if (!opener) return false;
  drop_stale_verdicts(*opener);
  return !opener->open_verdicts.empty() && opener->open_verdicts.front().kind.has_value();
}

std::optional<WindowKind> take_new_window_verdict(ChromiumApp& app, const AttachedTarget& target) {
  if (target.opener_id.empty() || app.window_of_frame(target.target_id)) return std::nullopt;
  std::shared_ptr<ChromiumWindow> opener = opener_of(app, target.opener_id);
  if (!opener) return std::nullopt;
  drop_stale_verdicts(*opener);
  if (opener->open_verdicts.empty()) return std::nullopt;
  const std::optional<WindowKind> kind = opener->open_verdicts.front().kind;
  opener->open_verdicts.pop_front();
  return kind;
}

void adopt_new_window(ChromiumApp& app, DevToolsConnection& connection, const AttachedTarget& target,
                      WindowKind kind) {
  std::shared_ptr<ChromiumWindow> opener = opener_of(app, target.opener_id);
  if (!opener) return;
  auto window = std::make_shared<ChromiumWindow>();
  window->self = window;
  window->app = opener->app;
  window->kind = kind;
  window->label = "app-" + std::to_string(++app.app_windows_opened);
  window->opener = opener;
  window->permission_pages = opener->permission_pages;
  window->devtools = &connection;
  window->target_id = target.target_id;
  window->page.session = target.session;
  window->page.target_id = target.target_id;
  window->page.is_page = true;
  app.add_window(window);
  // Its page goes where its opener sent it: the window has no start page of its own.
  set_up_page(*window);
}

void close_popups_of(ChromiumApp& app, const ChromiumWindow& window) {
  if (!app.engine || !app.engine->connection().is_open()) return;
  for (const auto& core : app.all_windows()) {
    ChromiumWindow& other = chromium_window(*core);
    if (other.closed || !other.rules().tied_to_opener || other.opener.lock().get() != &window) continue;
    app.engine->connection().send("Target.closeTarget", {{"targetId", other.target_id}},
                                  [](Result<nlohmann::json>) {});
  }
}

}  // namespace velomir::shell::chromium
