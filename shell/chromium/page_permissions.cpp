#include "shell/chromium/page_permissions.hpp"

#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium {

namespace {

void ignore_answer(Result<nlohmann::json>) {}

// The origin of a document's address; empty when it has none of its own (about:,
// data:, an unparsable address), whose frames take their creator's or none.
std::string origin_of(const std::string& address, std::optional<url::Url>& parsed) {
  Result<url::Url> url = url::parse(address);
  if (!url) return {};
  url::Origin origin = url->origin();
  if (origin.is_opaque()) return {};
  parsed = std::move(*url);
  return origin.serialize();
}

}  // namespace

const std::vector<nlohmann::json>& refused_permission_descriptors() {
  // Names Chromium 156 takes; a name a later Chromium drops only fails its own command.
  static const std::vector<nlohmann::json> descriptors = [] {
    std::vector<nlohmann::json> list;
    for (const char* name :
         {"geolocation", "camera", "microphone", "notifications", "clipboard-read", "clipboard-write", "midi",
          "storage-access", "top-level-storage-access", "window-management", "local-fonts", "idle-detection",
          "display-capture", "pointer-lock", "keyboard-lock", "accelerometer", "gyroscope", "magnetometer",
          "ambient-light-sensor", "nfc", "screen-wake-lock", "system-wake-lock", "background-sync",
          "periodic-background-sync", "background-fetch", "payment-handler", "persistent-storage",
          "speaker-selection", "captured-surface-control", "local-network-access", "local-network",
          "loopback-network", "web-app-installation"}) {
      list.push_back({{"name", name}});
    }
    list.push_back({{"name", "camera"}, {"panTiltZoom", true}});
    list.push_back({{"name", "midi"}, {"sysex", true}});
    list.push_back({{"name", "push"}, {"userVisibleOnly", true}});
    list.push_back({{"name", "fullscreen"}, {"allowWithoutGesture", true}});
    return list;
  }();
  return descriptors;
}

PagePermissions::PagePermissions(DevToolsConnection& connection, std::string builtin_origin, AskingPages may_ask)
    : connection_(connection), may_ask_(std::move(may_ask)) {
  subscriptions_.push_back(
      connection_.subscribe("Fetch.requestPaused", [this](const nlohmann::json& params) { paused(params); }));
  for (const char* method : {"Target.targetCreated", "Target.targetInfoChanged", "Target.attachedToTarget"}) {
    subscriptions_.push_back(connection_.subscribe(method, [this](const nlohmann::json& params) {
      page_target(object_field(params, "targetInfo"));
    }));
  }
  subscriptions_.push_back(connection_.subscribe("Target.targetDestroyed", [this](const nlohmann::json& params) {
    pages_.erase(string_field(params, "targetId"));
  }));
  // Discovery tells of each page target before its first request.
  connection_.send("Target.setDiscoverTargets", {{"discover", true}}, ignore_answer);
  refuse_everywhere({{"name", "notifications"}});
  refuse_everywhere({{"name", "push"}, {"userVisibleOnly", true}});
  // Sent before the window's first page exists.
  judged_.insert(builtin_origin);
  refuse_origin(builtin_origin);
}

void PagePermissions::page_target(const nlohmann::json& target_info) {
  const std::string target_id = string_field(target_info, "targetId");
  if (!target_id.empty() && string_field(target_info, "type") == "page") pages_.insert(target_id);
}

void PagePermissions::paused(const nlohmann::json& params) {
  if (string_field(params, "resourceType") != "Document") return;
  std::optional<url::Url> address;
  const std::string origin = origin_of(string_field(object_field(params, "request"), "url"), address);
  if (origin.empty()) return;
  // A frame asks only where the page's permissions policy delegates a kind to it, and
  // Chromium then asks in the page's name: the top document's origin is what counts.
  if (!pages_.count(string_field(params, "frameId"))) return;
  if (!judged_.insert(origin).second) return;
  if (!may_ask_ || !may_ask_(*address)) refuse_origin(origin);
}

void PagePermissions::refuse_origin(const std::string& origin) {
  for (const nlohmann::json& descriptor : refused_permission_descriptors()) {
    connection_.send("Browser.setPermission",
                     {{"permission", descriptor}, {"setting", "denied"}, {"origin", origin}}, ignore_answer);
  }
}

void PagePermissions::refuse_everywhere(const nlohmann::json& descriptor) {
  connection_.send("Browser.setPermission", {{"permission", descriptor}, {"setting", "denied"}}, ignore_answer);
}

}  // namespace velomir::shell::chromium
