// Pages' requests for location, camera, microphone and the like on Chromium: pages the
// app admits get Chromium's own prompt, in the user's language; every other page (the
// built-in origin, and any origin the app did not connect to, at the top or in a frame)
// is refused without a question.
//
// Chromium has no event for a prompt it is about to show, only overrides by origin
// (Browser.setPermission). So each origin is refused before its document gets its
// answer: every document request (Fetch, for the whole browser) names its frame, and an
// origin the app did not admit at the top of a page target has every kind set to
// "denied". A frame of another origin asks only where the page's permissions policy
// delegates a kind to it, and Chromium then asks, and keeps the answer, in the page's
// name (an override for the frame's origin in that page refuses the page as well): so
// the page's origin decides, as in the WebKit engine. An override stays for the
// browser's life: an origin refused once stays refused.
// Notifications and push are refused for everyone: pages reach the desktop's
// notifications only through the bridge's notify, as in the WebKit engine.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/chromium/devtools_connection.hpp"
#include "url/url.hpp"

namespace velomir::shell::chromium {

// Whether the pages of an address may ask (the windows' permission_pages).
using AskingPages = std::function<bool(const url::Url& page)>;

// The permission names Browser.setPermission refuses for an origin that may not ask:
// everything Chromium might prompt for, or grant by itself to a page.
const std::vector<nlohmann::json>& refused_permission_descriptors();

class PagePermissions {
 public:
  // Subscribes before the request guard, so each override is sent before the guard lets
  // the document's request go on. `builtin_origin` is refused at once.
  PagePermissions(DevToolsConnection& connection, std::string builtin_origin, AskingPages may_ask);
  PagePermissions(const PagePermissions&) = delete;
  PagePermissions& operator=(const PagePermissions&) = delete;

 private:
  void paused(const nlohmann::json& params);
  void page_target(const nlohmann::json& target_info);
  void refuse_origin(const std::string& origin);
  void refuse_everywhere(const nlohmann::json& descriptor);

  DevToolsConnection& connection_;
  AskingPages may_ask_;
  // The page targets, whose ids are their main frames'.
  std::set<std::string> pages_;
  // The origins judged at the top of a page target.
  std::set<std::string> judged_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace velomir::shell::chromium
