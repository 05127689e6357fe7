#include "app/server_probe.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "url/url_utf8.hpp"
#include "shell/command_errors.hpp"
#include "url/url.hpp"

namespace velomir::app {
namespace {

using shell::offline;

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

// Collects the decoded body and stops the transfer as soon as it passes the limit, so a
// huge (or endless) answer costs no more than the limit plus one buffer.
struct BodySink {
  std::string bytes;
  bool too_long = false;
};

std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t length = size * count;
  if (length > kMaxConfigBodyBytes - sink->bytes.size()) {
    sink->too_long = true;
    return 0;  // anything but `length` makes libcurl fail with CURLE_WRITE_ERROR
  }
  sink->bytes.append(data, length);
  return length;
}

// libcurl guesses a scheme for addresses without one and accepts forms a browser would
// not, so the address is parsed by the URL Standard first and only its serialization
// goes to libcurl. User name and password are dropped: the probe sends no credentials.
Result<std::string> request_address(std::string_view probe_url) {
  Result<url::Url> parsed = url::parse(probe_url);
  if (!parsed.ok()) return offline();
  if (parsed->scheme != "http" && parsed->scheme != "https") return offline();
  parsed->username.clear();
  parsed->password.clear();
  parsed->fragment.reset();
  return parsed->href();
}

std::string user_agent() {
  return std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
}

bool configure(CURL* curl, const std::string& address, std::chrono::milliseconds deadline,
               BodySink& sink, const std::string& agent) {
  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(curl, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, address.c_str());
  set(CURLOPT_HTTPGET, 1L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, kProbeMaxRedirects);
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(deadline.count()));
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kProbeConnectTimeout.count()));
  // Without this libcurl uses SIGALRM for name resolution time-outs, which is not safe
  // on a worker thread.
  set(CURLOPT_NOSIGNAL, 1L);
  // An empty proxy overrides http_proxy, https_proxy, ALL_PROXY and the rest.
  set(CURLOPT_PROXY, "");
  set(CURLOPT_ACCEPT_ENCODING, "gzip");
  set(CURLOPT_USERAGENT, agent.c_str());
  set(CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // Tests run their own HTTPS server with a private CA; production leaves it unset.
  if (const char* ca_file = std::getenv("SSL_CERT_FILE"); ca_file != nullptr && *ca_file) {
    set(CURLOPT_CAINFO, ca_file);
  }
  set(CURLOPT_WRITEFUNCTION, &collect_body);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
  return ok;
}

}  // namespace

void init_http_client() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result<std::string> probe_server_config(std::string_view probe_url,
                                        std::chrono::milliseconds deadline) {
  init_http_client();
  Result<std::string> address = request_address(probe_url);
  if (!address.ok()) return address.error();

  CurlEasy curl(curl_easy_init());
  if (!curl) return offline();
  BodySink sink;
  const std::string agent = user_agent();
  if (!configure(curl.get(), *address, deadline, sink, agent)) return offline();

  if (curl_easy_perform(curl.get()) != CURLE_OK || sink.too_long) return offline();
  long status = 0;
  if (curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
    return offline();
  }
  if (status <= 0 || status >= 400) return offline();
  return url::to_valid_utf8(sink.bytes);
}

}  // namespace velomir::app
