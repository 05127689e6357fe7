#include "app/server_probe.hpp"

#include <cstdlib>
#include <memory>
#include <thread>

#include "app/curl_library.hpp"
#include "url/url_utf8.hpp"
#include "shell/command_errors.hpp"
#include "url/url.hpp"

namespace velomir::app {
namespace {

using shell::offline;

struct CurlEasyDeleter {
  const CurlLibrary* curl;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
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

std::string user_agent(const CurlLibrary& lib) {
  return std::string("libcurl/") + lib.version_info(CURLVERSION_NOW)->version;
}

bool configure(const CurlLibrary& lib, CURL* curl, const std::string& address,
               std::chrono::milliseconds deadline, BodySink& sink, const std::string& agent) {
  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    ok = ok && lib.easy_setopt(curl, option, value) == CURLE_OK;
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

void preload_http_client() {
  std::thread([] { curl_library(); }).detach();
}

Result<std::string> probe_server_config(std::string_view probe_url,
                                        std::chrono::milliseconds deadline) {
  Result<std::string> address = request_address(probe_url);
  if (!address.ok()) return address.error();

  // Without libcurl the server can't be reached: the same answer as a server that is down.
  const CurlLibrary* lib = curl_library();
  if (!lib) return offline();
  CurlEasy curl(lib->easy_init(), CurlEasyDeleter{lib});
  if (!curl) return offline();
  BodySink sink;
  const std::string agent = user_agent(*lib);
  if (!configure(*lib, curl.get(), *address, deadline, sink, agent)) return offline();

  if (lib->easy_perform(curl.get()) != CURLE_OK || sink.too_long) return offline();
  long status = 0;
  if (lib->easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
    return offline();
  }
  if (status <= 0 || status >= 400) return offline();
  return url::to_valid_utf8(sink.bytes);
}

}  // namespace velomir::app
