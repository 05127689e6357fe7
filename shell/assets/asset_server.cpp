#include "shell/assets/asset_server.hpp"

#include <utility>

#include "shell/assets/content_security_policy.hpp"
#include "shell/assets/content_type.hpp"
#include "shell/assets/nonce_placeholders.hpp"
#include "url/percent_encoding.hpp"

namespace velomir::shell {

namespace {

// The request path as a file name below the root: one trailing "/" and the
// leading "/" removed, percent-decoded; the root itself is "index.html".
std::string file_name_of(std::string_view request_path) {
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string name = url::percent_decode(request_path);
  if (name.empty()) return "index.html";
  if (name.front() == '/') name.erase(0, 1);
  return name;
}

std::optional<std::string> resolve_key(const AssetTable& table, const std::string& name) {
  for (std::string key : {"/" + name, "/" + name + ".html", "/" + name + "/index.html",
                          std::string("/index.html")}) {
    if (table.contains(key)) return key;
  }
  return std::nullopt;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::vector<std::string> policy_sources(const std::vector<std::string>& nonces,
                                        const std::vector<CspHash>& hashes, CspHash::Kind kind) {
  std::vector<std::string> sources;
  for (const std::string& nonce : nonces) sources.push_back("'nonce-" + nonce + "'");
  for (const CspHash& hash : hashes) {
    if (hash.kind == kind) sources.push_back(hash.source);
  }
  return sources;
}

}  // namespace

Result<AssetResponse> serve_asset(const AssetTable& table, std::string_view request_path,
                                  std::string_view configured_csp) {
  std::string name = file_name_of(request_path);
  std::optional<std::string> key = resolve_key(table, name);
  if (!key) return fail("no built-in file for " + std::string(request_path));
  std::optional<std::vector<unsigned char>> bytes = table.get(*key);
  if (!bytes) return fail("built-in file " + *key + " does not decompress");

  AssetResponse response;
  response.content_type = content_type_for(name, *bytes);
  response.key = *key;
  if (!ends_with(*key, ".html")) {
    response.body = std::move(*bytes);
    return response;
  }

  std::string document(bytes->begin(), bytes->end());
  Result<FilledNonces> nonces = fill_nonce_placeholders(document);
  if (!nonces) return nonces.error();
  response.body.assign(document.begin(), document.end());

  if (configured_csp.find_first_not_of(" \t\r\n\f") != std::string_view::npos) {
    std::vector<CspHash> hashes = table.csp_hashes(*key);
    CspDirectives policy = parse_csp(configured_csp);
    extend_csp_directive(policy, "script-src",
                         policy_sources(nonces->script, hashes, CspHash::Kind::kScript));
    extend_csp_directive(policy, "style-src",
                         policy_sources(nonces->style, hashes, CspHash::Kind::kStyle));
    response.content_security_policy = serialize_csp(policy);
  }
  return response;
}

}  // namespace velomir::shell
