// Finishing a request of one of the app's URI schemes with a complete answer.
#pragma once

#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <string_view>

namespace velomir::shell::gtk {

// Finishes `request` with `status`, `content_type` and a copy of `body`; `headers`
// (may be null) go with the answer, which takes them over.
void finish_scheme_request(WebKitURISchemeRequest* request, guint status, std::string_view body,
                           const char* content_type, SoupMessageHeaders* headers);

}  // namespace velomir::shell::gtk
