// Which proxy the probe takes, out of the answer of a proxy lookup (the one the web
// view's engine gets), given to libcurl in the form that makes it connect as the engine
// does.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velomir::app {

// The first entry libcurl can use: "" for "direct://" (no proxy); an http, https,
// socks4 or socks4a proxy as it stands; socks5 as socks5h, since the engine lets a SOCKS5
// proxy resolve the host name. Entries of other kinds are skipped, as the engine skips
// them. nullopt when no entry is usable: the engine has no way out either.
std::optional<std::string> probe_proxy(const std::vector<std::string>& proxies);

}  // namespace velomir::app
