#include "app/server_origins.hpp"

#include <utility>

#include "app/server_address.hpp"

namespace velomir::app {

Result<ServerOrigins> server_origins(std::string_view base_address,
                                     const std::optional<std::string>& issuer) {
  Result<url::Url> web_app = url::parse(web_app_address(base_address));
  if (!web_app.ok()) return web_app.error();

  ServerOrigins result{std::move(*web_app), {}};
  result.origins.push_back(result.web_app_address.origin().serialize());
  if (issuer) {
    // Sign-in pages are admitted only over https; an http issuer goes to the browser.
    Result<url::Url> issuer_url = url::parse(*issuer);
    if (issuer_url.ok() && issuer_url->scheme == "https") {
      result.origins.push_back(issuer_url->origin().serialize());
    }
  }
  return result;
}

}  // namespace velomir::app
