// The answer to the web view's requests for built-in files, kept apart from the
// app's state so that a test can serve any table through exactly this code.
#pragma once

#include <webkit/webkit.h>

#include <string_view>

#include "shell/assets/asset_table.hpp"

namespace velomir::shell::gtk {

// Finishes `request` (a URI of the built-in file scheme) with the file that
// serve_asset picks from `assets`: its bytes, its content type and, for HTML,
// the Content-Security-Policy header built from `content_security_policy`.
// A host other than kAssetHost, or a table without a fallback page, finishes
// the request with an error.
void answer_asset_request(WebKitURISchemeRequest* request, const AssetTable& assets,
                          std::string_view content_security_policy);

// Finishes `request` with a "not found" error.
void refuse_asset_request(WebKitURISchemeRequest* request, const char* message);

}  // namespace velomir::shell::gtk
