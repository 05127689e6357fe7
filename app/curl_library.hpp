// libcurl, loaded at run time instead of linked. Linked, it and the dozen libraries it
// needs (TLS, SSH, LDAP, ...) join the process's start-up, and every symbol that the
// engine's libraries look up while they load passes them too: some 15 ms before the
// window can open. Loaded on a thread of its own while GTK starts (or by the first
// probe, which comes after the window opens), it costs the start nothing.
#pragma once

#include <curl/curl.h>

namespace velomir::app {

// libcurl's entry points that the probe uses, from the loaded library.
struct CurlLibrary {
  decltype(&curl_version_info) version_info;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
};

// Loads libcurl and runs its global set-up, the first time only; any thread may call it.
// Null when the library can't be loaded or set up.
const CurlLibrary* curl_library();

}  // namespace velomir::app
