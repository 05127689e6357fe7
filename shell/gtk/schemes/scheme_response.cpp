#include "shell/gtk/schemes/scheme_response.hpp"

#include "shell/gtk/core/glib_ptr.hpp"

namespace velomir::shell::gtk {

void finish_scheme_request(WebKitURISchemeRequest* request, guint status, std::string_view body,
                           const char* content_type, SoupMessageHeaders* headers) {
  GBytesPtr bytes(g_bytes_new(body.data(), body.size()));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  if (headers) webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace velomir::shell::gtk
