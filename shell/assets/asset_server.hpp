// Answers the web view's requests for built-in files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "shell/assets/asset_table.hpp"

namespace velomir::shell {

struct AssetResponse {
  std::vector<unsigned char> body;
  std::string content_type;
  // Set for HTML files only: the configured policy extended by the file's
  // nonces and hashes.
  std::optional<std::string> content_security_policy;
  // The key of the file served, which differs from the path after a fallback.
  std::string key;
};

// Resolves `request_path` (the URL path, beginning with "/") to a file of
// `table`: the path itself, then with ".html", then as a folder's index.html,
// and finally "/index.html", so any path shows a page. Fails only when none of
// these exists or a stored file does not decompress. Every call decompresses
// anew and, for HTML, draws fresh nonces. An empty `configured_csp` sends no
// policy.
Result<AssetResponse> serve_asset(const AssetTable& table, std::string_view request_path,
                                  std::string_view configured_csp);

}  // namespace velomir::shell
