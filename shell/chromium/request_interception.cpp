#include "shell/chromium/request_interception.hpp"

#include <cctype>

#include "shell/builtin.hpp"
#include "shell/chromium/builtin_pages.hpp"
#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/engine_launch.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/chromium/target_roster.hpp"
#include "shell/chromium/top_document_guard.hpp"
#include "url/url_kinds.hpp"

namespace velomir::shell::chromium {

namespace {

void ignore_answer(Result<nlohmann::json>) {}

bool is_builtin_address(const std::string& address) {
  Result<url::Url> parsed = url::parse(address);
  return parsed && is_builtin_origin(*parsed, kBuiltinPagesOrigin);
}

// A top document's redirect to an address of no site (a local file, data:, about:, ...):
// Chromium refuses it by itself with its error page, which would read as a failed load.
bool redirects_to_no_site(const nlohmann::json& params) {
  const nlohmann::json& status = params.contains("responseStatusCode") ? params["responseStatusCode"] : nlohmann::json();
  if (!status.is_number_integer() || status.get<int>() < 300 || status.get<int>() > 399) return false;
  const nlohmann::json headers = params.contains("responseHeaders") ? params["responseHeaders"] : nlohmann::json();
  if (!headers.is_array()) return false;
  for (const nlohmann::json& header : headers) {
    std::string name = string_field(header, "name");
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name != "location") continue;
    Result<url::Url> target = url::parse(string_field(header, "value"), string_field(object_field(params, "request"), "url"));
    if (!target) return false;
    for (const char* scheme : {"file", "data", "about", "javascript", "blob", "filesystem"}) {
      if (target->scheme == scheme) return true;
    }
    return false;
  }
  return false;
}

std::optional<url::Origin> origin_of(const std::string& address) {
  Result<url::Url> parsed = url::parse(address);
  if (!parsed) return std::nullopt;
  url::Origin origin = parsed->origin();
  if (origin.is_opaque()) return std::nullopt;
  return origin;
}

bool admitted_to(const ChromiumWindow& window, const url::Origin& asking) {
  std::optional<url::Origin> admitted = origin_of(window.admitted_top);
  return admitted && admitted->same_origin(asking);
}

}  // namespace

RequestInterception::RequestInterception(ChromiumApp& app, DevToolsConnection& connection)
    : app_(app),
      connection_(connection),
      paused_(connection.subscribe("Fetch.requestPaused", [this](const nlohmann::json& params) { paused(params); })),
      auth_required_(connection.subscribe("Fetch.authRequired",
                                          [this](const nlohmann::json& params) { auth_required(params); })) {
  const nlohmann::json patterns = {
      {{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}},
      {{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Response"}},
      {{"urlPattern", std::string(kBuiltinPagesOrigin) + "/*"}, {"requestStage", "Request"}},
  };
  connection_.send("Fetch.enable", {{"patterns", patterns}, {"handleAuthRequests", true}}, [this](Result<nlohmann::json> answer) {
    if (!answer) app_.fail_engine("Chromium's requests can't be guarded: " + answer.error().message, 101);
  });
}

void RequestInterception::paused(const nlohmann::json& params) {
  const std::string request_id = string_field(params, "requestId");
  const std::string url = string_field(object_field(params, "request"), "url");
  std::shared_ptr<ChromiumWindow> window = app_.window_of_frame(string_field(params, "frameId"));
  if (params.contains("responseStatusCode") || params.contains("responseErrorReason")) {
    // A document's answer. A top document's redirect to no site is refused here, as
    // the rules refuse a request: the page stays, and the web page the window showed
    // comes back (as the WebKit engine brings it back after its empty document).
    if (!window || !redirects_to_no_site(params)) return go_on(request_id);
    stop(request_id, "Aborted");
    Result<url::Url> shown = url::parse(window->shown_top);
    if (shown && url::is_http_or_https(*shown) && !is_builtin_address(window->shown_top)) window->go_to(window->shown_top);
    return;
  }
  if (window && string_field(params, "resourceType") == "Document") {
    const bool redirected = !string_field(params, "redirectedRequestId").empty();
    switch (judge_top_document(*window, url, redirected)) {
      case TopDocumentVerdict::kGoOn: return go_on(request_id);
      case TopDocumentVerdict::kServeBuiltin: return serve_builtin(request_id, url);
      case TopDocumentVerdict::kStay: return stop(request_id, "Aborted");
    }
  }
  // A page that is no window of the app's loads nothing while it is being closed.
  if (!window && string_field(params, "resourceType") == "Document" && app_.engine && app_.engine->roster &&
      app_.engine->roster->is_stranger(string_field(params, "frameId"))) {
    return stop(request_id, "Aborted");
  }
  if (is_builtin_address(url)) {
    // Only the built-in page at the top of its window loads built-in files; no frame,
    // worker or page of another origin gets them.
    if (window && is_builtin_address(window->admitted_top)) return serve_builtin(request_id, url);
    return stop(request_id, "BlockedByClient");
  }
  go_on(request_id);
}

void RequestInterception::auth_required(const nlohmann::json& params) {
  const std::string request_id = string_field(params, "requestId");
  const nlohmann::json& challenge = object_field(params, "authChallenge");
  bool honoured = string_field(challenge, "source") == "Proxy";  // the user's own proxy
  std::optional<url::Origin> asking = origin_of(string_field(object_field(params, "request"), "url"));
  if (!honoured && asking) {
    // The top document asks for its window's admitted origin; a frame only for the
    // origin some window's top document was admitted to.
    if (std::shared_ptr<ChromiumWindow> window = app_.window_of_frame(string_field(params, "frameId"))) {
      honoured = admitted_to(*window, *asking);
    } else {
      for (const auto& core : app_.all_windows()) {
        if (admitted_to(chromium_window(*core), *asking)) honoured = true;
      }
    }
  }
  // Cancelled as when the user dismisses the dialog: the request ends with the server's
  // own answer, and no credentials are sent.
  const char* response = honoured ? "Default" : "CancelAuth";
  connection_.send("Fetch.continueWithAuth",
                   {{"requestId", request_id}, {"authChallengeResponse", {{"response", response}}}}, ignore_answer);
}

void RequestInterception::go_on(const std::string& request_id) {
  connection_.send("Fetch.continueRequest", {{"requestId", request_id}}, ignore_answer);
}

void RequestInterception::stop(const std::string& request_id, const char* reason) {
  connection_.send("Fetch.failRequest", {{"requestId", request_id}, {"errorReason", reason}}, ignore_answer);
}

void RequestInterception::serve_builtin(const std::string& request_id, const std::string& url) {
  if (!app_.context.assets) return stop(request_id, "BlockedByClient");
  connection_.send("Fetch.fulfillRequest",
                   builtin_answer(*app_.context.assets, app_.context.config.content_security_policy, request_id, url),
                   ignore_answer);
}

}  // namespace velomir::shell::chromium
