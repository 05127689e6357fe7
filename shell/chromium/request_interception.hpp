// Every request Chromium would send that matters to VeloMir, paused before it leaves
// (Fetch, for the whole browser): documents of a window's main frame (links, script
// navigations, form posts, meta refresh, every redirect hop) go to the window's rules
// first; the built-in origin is answered from the built-in files and never sent; the
// rest go on as they are. A server's sign-in challenge of a document gets Chromium's own
// dialog only for the origin the window's top document was admitted to; any other (a
// frame of another site) is answered as a dismissed dialog, with the server's own page.
#pragma once

#include <nlohmann/json.hpp>

#include "shell/chromium/devtools_connection.hpp"

namespace velomir::shell::chromium {

struct ChromiumApp;

class RequestInterception {
 public:
  RequestInterception(ChromiumApp& app, DevToolsConnection& connection);
  RequestInterception(const RequestInterception&) = delete;
  RequestInterception& operator=(const RequestInterception&) = delete;

 private:
  void paused(const nlohmann::json& params);
  void auth_required(const nlohmann::json& params);
  void go_on(const std::string& request_id);
  // The page stays as it was: Aborted cancels a navigation without an error page.
  void stop(const std::string& request_id, const char* reason);
  void serve_builtin(const std::string& request_id, const std::string& url);

  ChromiumApp& app_;
  DevToolsConnection& connection_;
  Subscription paused_;
  Subscription auth_required_;
};

}  // namespace velomir::shell::chromium
