/*
 * Answers a request for a built-in page from the asset table, as parameters for
 * Fetch.fulfillRequest. Only the path of the URL picks the file; a URL that doesn't parse and a
 * path that can't be served end in the same 404.
 */
#include "shell/chromium/builtin_pages.hpp"

#include <glib.h>

#include "shell/assets/asset_server.hpp"
#include "url/url.hpp"

namespace velomir::shell::chromium {

namespace {

// GLib allocates the encoded text, so it is copied and then freed here. The protocol wants the
// body in base64, as its messages are JSON.
std::string base64(const std::vector<unsigned char>& bytes) {
  gchar* encoded = g_base64_encode(bytes.data(), bytes.size());
  std::string text(encoded);
  g_free(encoded);
  return text;
}

nlohmann::json header(const char* name, const std::string& value) { return {{"name", name}, {"value", value}}; }

}  // namespace

nlohmann::json builtin_answer(const AssetTable& assets, std::string_view content_security_policy,
                              const std::string& request_id, const std::string& url) {
  Result<url::Url> parsed = url::parse(url);
  Result<AssetResponse> served = parsed ? serve_asset(assets, parsed->pathname(), content_security_policy)
                                        : Result<AssetResponse>(parsed.error());
  if (!served) {
    return {{"requestId", request_id},
            {"responseCode", 404},
            {"responseHeaders", {header("Content-Type", "text/plain"), header("Cache-Control", "no-store")}},
            {"body", ""}};
  }
  // Two objects in braces make a JSON array, which the policy header can then be appended to.
  nlohmann::json headers = {header("Content-Type", served->content_type), header("Cache-Control", "no-store")};
  if (served->content_security_policy) {
    headers.push_back(header("Content-Security-Policy", *served->content_security_policy));
  }
  return {{"requestId", request_id}, {"responseCode", 200}, {"responseHeaders", headers}, {"body", base64(served->body)}};
}

}  // namespace velomir::shell::chromium
