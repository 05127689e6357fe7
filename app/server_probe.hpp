// The probe of a VeloMir server: one GET of its configuration endpoint with libcurl.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace velomir::app {

inline constexpr std::chrono::milliseconds kProbeDeadline{10'000};
inline constexpr std::chrono::milliseconds kProbeConnectTimeout{30'000};
inline constexpr long kProbeMaxRedirects = 4;
// Counted after gzip decoding; one byte more fails the probe.
inline constexpr std::size_t kMaxConfigBodyBytes = 10'485'760;

// The error for a server (or proxy) whose certificate the system doesn't trust: no
// outage, and the start page (offline/start.js) tells the user so in its own words.
inline constexpr std::string_view kUntrustedCertificateText = "untrusted certificate";

// The proxies for an address, in order, as shell::proxies_for answers them.
using ProxyLookup = std::function<std::vector<std::string>(const std::string& address)>;

// Loads libcurl on a thread of its own while start-up goes on, so that the first probe
// finds it loaded. Optional: the probe loads it itself when it must.
void preload_http_client();

// GETs `probe_url` (http or https only, also after redirects; at most 4 redirects;
// "accept-encoding: gzip" with decoding; server certificates verified, against
// $SSL_CERT_FILE when that is set) and returns the body as UTF-8 text with ill-formed
// sequences replaced by U+FFFD. Each request goes through the proxy that `proxies` gives
// for its address (see probe_proxy), or straight without a lookup; libcurl's own reading
// of the proxy environment is never used. A certificate that fails verification gives
// kUntrustedCertificateText; a status of 400 or more, a body over kMaxConfigBodyBytes,
// the deadline and every other failure give "offline", as does a libcurl that can't be
// loaded. Blocks the calling thread for up to `deadline` plus the proxy lookups (the
// first call also loads libcurl).
Result<std::string> probe_server_config(std::string_view probe_url,
                                        std::chrono::milliseconds deadline = kProbeDeadline,
                                        const ProxyLookup& proxies = {});

}  // namespace velomir::app
