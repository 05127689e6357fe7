// The built-in pages on Chromium: a private https origin that no network request can
// reach. Chromium never sends a request there: the controller answers each one from
// the built-in file table, with the content-security policy the table's pages carry.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/assets/asset_table.hpp"

namespace velomir::shell::chromium {

// ".invalid" never resolves (RFC 6761), so nothing could answer there even if a request
// got out.
inline constexpr std::string_view kBuiltinPagesOrigin = "https://velomir.invalid";

// The Fetch.fulfillRequest parameters that answer paused request `request_id` for
// `url` (an address of the built-in origin) from `assets`: the file, or the table's
// fallback page, with its content type and policy, never cached; 404 when the table
// has nothing to show.
nlohmann::json builtin_answer(const AssetTable& assets, std::string_view content_security_policy,
                              const std::string& request_id, const std::string& url);

}  // namespace velomir::shell::chromium
