#include "app/server_probe.hpp"

#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "app/curl_library.hpp"
#include "app/probe_proxy.hpp"
#include "url/url_utf8.hpp"
#include "shell/command_errors.hpp"
#include "url/url.hpp"

namespace velomir::app {
namespace {

using shell::offline;
using Clock = std::chrono::steady_clock;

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
// Redirect targets pass here too, which keeps them to http and https.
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

// A certificate that fails verification, of the server or of an https proxy: expired,
// for another name, or from an authority the system doesn't know.
bool untrusted_certificate(CURLcode code) {
  return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_ISSUER_ERROR ||
         code == CURLE_SSL_INVALIDCERTSTATUS;
}

Error untrusted_certificate_error() {
  return fail(ErrorCode::kOffline, std::string(kUntrustedCertificateText));
}

// What stays the same for every request of one probe.
bool configure(const CurlLibrary& lib, CURL* curl, BodySink& sink, const std::string& agent) {
  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    ok = ok && lib.easy_setopt(curl, option, value) == CURLE_OK;
  };
  set(CURLOPT_HTTPGET, 1L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed here, not by libcurl: each address may need another proxy.
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kProbeConnectTimeout.count()));
  // Without this libcurl uses SIGALRM for name resolution time-outs, which is not safe
  // on a worker thread.
  set(CURLOPT_NOSIGNAL, 1L);
  // The lookup has already applied no_proxy; libcurl must not apply its own reading.
  set(CURLOPT_NOPROXY, "");
  set(CURLOPT_ACCEPT_ENCODING, "gzip");
  set(CURLOPT_USERAGENT, agent.c_str());
  set(CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // Tests run their own HTTPS server with a private CA; production leaves it unset.
  if (const char* ca_file = std::getenv("SSL_CERT_FILE"); ca_file != nullptr && *ca_file) {
    set(CURLOPT_CAINFO, ca_file);
    set(CURLOPT_PROXY_CAINFO, ca_file);
  }
  set(CURLOPT_WRITEFUNCTION, &collect_body);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
  return ok;
}

// One request of the probe: its address, its proxy ("" for none: an empty proxy also
// overrides http_proxy, https_proxy, ALL_PROXY and the rest) and what is left of the
// deadline.
bool aim(const CurlLibrary& lib, CURL* curl, const std::string& address, const std::string& proxy,
         std::chrono::milliseconds left) {
  return lib.easy_setopt(curl, CURLOPT_URL, address.c_str()) == CURLE_OK &&
         lib.easy_setopt(curl, CURLOPT_PROXY, proxy.c_str()) == CURLE_OK &&
         lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count())) == CURLE_OK;
}

}  // namespace

void preload_http_client() {
  std::thread([] { curl_library(); }).detach();
}

Result<std::string> probe_server_config(std::string_view probe_url, std::chrono::milliseconds deadline,
                                        const ProxyLookup& proxies) {
  Result<std::string> address = request_address(probe_url);
  if (!address.ok()) return address.error();

  // Without libcurl the server can't be reached: the same answer as a server that is down.
  const CurlLibrary* lib = curl_library();
  if (!lib) return offline();
  CurlEasy curl(lib->easy_init(), CurlEasyDeleter{lib});
  if (!curl) return offline();
  BodySink sink;
  const std::string agent = user_agent(*lib);
  if (!configure(*lib, curl.get(), sink, agent)) return offline();

  const Clock::time_point give_up = Clock::now() + deadline;
  for (long redirects = 0;; ++redirects) {
    std::optional<std::string> proxy = proxies ? probe_proxy(proxies(*address)) : std::string();
    if (!proxy) return offline();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
    if (left.count() <= 0) return offline();
    sink = BodySink{};
    if (!aim(*lib, curl.get(), *address, *proxy, left)) return offline();

    const CURLcode code = lib->easy_perform(curl.get());
    if (untrusted_certificate(code)) return untrusted_certificate_error();
    if (code != CURLE_OK || sink.too_long) return offline();
    long status = 0;
    if (lib->easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return offline();
    // libcurl names the next address for a redirect status with a Location, resolved
    // against this one; a redirect status without one is the final answer.
    char* next = nullptr;
    if (lib->easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &next) != CURLE_OK) return offline();
    if (status >= 300 && status < 400 && next != nullptr) {
      if (redirects == kProbeMaxRedirects) return offline();
      address = request_address(next);
      if (!address.ok()) return address.error();
      continue;
    }
    if (status <= 0 || status >= 400) return offline();
    return url::to_valid_utf8(sink.bytes);
  }
}

}  // namespace velomir::app
