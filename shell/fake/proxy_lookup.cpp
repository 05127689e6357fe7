// The proxy lookup of shell.hpp for the in-memory shell: the proxy environment read
// plainly (http_proxy or https_proxy by the URL's scheme, no_proxy as a list of host
// names and domains), so the app's tests can send its requests through a proxy.
#include <cstdlib>
#include <sstream>

#include "shell/shell.hpp"

namespace velomir::shell {

namespace {

constexpr const char* kDirect = "direct://";

std::string variable(const char* lower, const char* upper) {
  const char* value = std::getenv(lower);
  if (value == nullptr || *value == '\0') value = std::getenv(upper);
  return value == nullptr ? std::string() : std::string(value);
}

// "*" matches every host; "example.org" and ".example.org" match it and its subdomains.
bool bypassed(const std::string& host, const std::string& no_proxy) {
  std::istringstream entries(no_proxy);
  for (std::string entry; std::getline(entries, entry, ',');) {
    while (!entry.empty() && entry.front() == ' ') entry.erase(0, 1);
    while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    if (entry == "*") return true;
    if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    if (entry.empty()) continue;
    if (host == entry) return true;
    if (host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
        host[host.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> proxies_for(const std::string& url) {
  Result<url::Url> parsed = url::parse(url);
  if (!parsed || !parsed->host) return {kDirect};
  std::string proxy = parsed->scheme == "https" ? variable("https_proxy", "HTTPS_PROXY")
                      : parsed->scheme == "http" ? variable("http_proxy", "HTTP_PROXY")
                                                 : std::string();
  if (proxy.empty() || bypassed(parsed->hostname(), variable("no_proxy", "NO_PROXY"))) return {kDirect};
  return {proxy};
}

}  // namespace velomir::shell
