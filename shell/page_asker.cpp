#include "shell/page_asker.hpp"

#include "shell/texts.hpp"
#include "url/url.hpp"
#include "url/url_kinds.hpp"

namespace velomir::shell {

std::string asker_host(const PageAsker& asker) {
  // The serialized origin of a tuple parses back to itself; "null" doesn't parse.
  if (Result<url::Url> origin = url::parse(asker.origin); origin && origin->host && !origin->host->empty()) {
    return origin->host_and_port();
  }
  Result<url::Url> address = url::parse(asker.address);
  if (address && url::is_http_or_https(*address) && address->host) {
    return address->host_and_port();
  }
  return "";
}

std::string dialog_heading(const PageAsker& asker) {
  const std::string host = asker_host(asker);
  if (asker.top_document) return host.empty() ? texts::kPageSays : texts::page_says(host);
  return host.empty() ? texts::kEmbeddedPageSays : texts::embedded_page_says(host);
}

std::string full_screen_owner(const PageAsker& asker) {
  const std::string host = asker_host(asker);
  if (asker.top_document) return host.empty() ? texts::kThisPage : host;
  return host.empty() ? texts::kEmbeddedPage : texts::embedded_page_on(host);
}

}  // namespace velomir::shell
