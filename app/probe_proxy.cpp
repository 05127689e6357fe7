#include "app/probe_proxy.hpp"

#include <string_view>

namespace velomir::app {

namespace {

std::string lower_scheme(std::string_view uri) {
  const std::size_t end = uri.find("://");
  if (end == std::string_view::npos) return {};
  std::string scheme(uri.substr(0, end));
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return scheme;
}

}  // namespace

std::optional<std::string> probe_proxy(const std::vector<std::string>& proxies) {
  for (const std::string& proxy : proxies) {
    const std::string scheme = lower_scheme(proxy);
    if (scheme == "direct") return std::string();
    // The rest of the URI (host, port, credentials) is libcurl's to read, as it is the
    // engine's.
    const std::string rest = proxy.substr(scheme.size() + 3);
    if (rest.empty()) continue;
    if (scheme == "http" || scheme == "https" || scheme == "socks4" || scheme == "socks4a") {
      return scheme + "://" + rest;
    }
    if (scheme == "socks5" || scheme == "socks5h") return "socks5h://" + rest;
  }
  return std::nullopt;
}

}  // namespace velomir::app
