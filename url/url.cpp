// The URL record: serializer, component getters, origin, and the small scheme tables.
#include "url/url.hpp"

#include "url/percent_encoding.hpp"

namespace velomir::url {

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

void set_username(Url& url, std::string_view value) {
  url.username = percent_encode(value, PercentEncodeSet::kUserinfo);
}

void set_password(Url& url, std::string_view value) {
  url.password = percent_encode(value, PercentEncodeSet::kUserinfo);
}

// Origin ---------------------------------------------------------------------------------

Origin Origin::tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port) {
  Origin origin;
  origin.opaque_ = false;
  origin.scheme_ = std::move(scheme);
  origin.host_ = std::move(host);
  origin.port_ = port;
  return origin;
}

std::string Origin::serialize() const {
  if (opaque_) return "null";
  std::string out = scheme_ + "://" + host_;
  if (port_) out += ":" + std::to_string(*port_);
  return out;
}

bool Origin::same_origin(const Origin& other) const {
  // An opaque origin is only ever the same as itself, and this value type carries no
  // identity, so opaque origins never compare equal.
  if (opaque_ || other.opaque_) return false;
  return scheme_ == other.scheme_ && host_ == other.host_ && port_ == other.port_;
}

// Url ------------------------------------------------------------------------------------

bool Url::is_special() const { return is_special_scheme(scheme); }

std::string Url::href() const {
  std::string out = scheme;
  out += ':';
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += '@';
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  }
  // Keeps "web+demo:/.//x" from serializing as "web+demo://x", which would re-parse with
  // "x" as its host.
  if (!host && !has_opaque_path && path.size() > 1 && path[0].empty()) out += "/.";
  out += pathname();
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

Origin Url::origin() const {
  if (scheme == "blob") {
    auto inner = parse(pathname());
    if (inner && (inner->scheme == "http" || inner->scheme == "https" || inner->scheme == "file")) {
      return inner->origin();
    }
    return Origin::opaque();
  }
  if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
      scheme == "ftp") {
    return Origin::tuple(scheme, host.value_or(std::string{}), port);
  }
  // file: and every non-special scheme get an opaque origin.
  return Origin::opaque();
}

std::string Url::protocol() const { return scheme + ":"; }

std::string Url::host_and_port() const {
  if (!host) return {};
  if (!port) return *host;
  return *host + ":" + std::to_string(*port);
}

std::string Url::hostname() const { return host.value_or(std::string{}); }

std::string Url::port_string() const { return port ? std::to_string(*port) : std::string{}; }

std::string Url::pathname() const {
  if (has_opaque_path) return opaque_path;
  std::string out;
  for (const std::string& segment : path) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string Url::search() const {
  if (!query || query->empty()) return {};
  return "?" + *query;
}

std::string Url::hash() const {
  if (!fragment || fragment->empty()) return {};
  return "#" + *fragment;
}

}  // namespace velomir::url
