#include "app/curl_library.hpp"

#include <dlfcn.h>

#include <mutex>

namespace velomir::app {

namespace {

// libcurl's ABI 4, the one the headers describe.
constexpr const char* kLibraryName = "libcurl.so.4";

template <typename Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const CurlLibrary* load() {
  // Kept local: nothing else in the process should bind to libcurl's symbols by chance.
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  decltype(&curl_global_init) global_init = nullptr;
  static CurlLibrary curl;  // lives as long as the library, which is never unloaded
  bool found = find(library, "curl_global_init", global_init) &&
               find(library, "curl_version_info", curl.version_info) &&
               find(library, "curl_easy_init", curl.easy_init) &&
               find(library, "curl_easy_setopt", curl.easy_setopt) &&
               find(library, "curl_easy_perform", curl.easy_perform) &&
               find(library, "curl_easy_getinfo", curl.easy_getinfo) &&
               find(library, "curl_easy_cleanup", curl.easy_cleanup);
  if (!found) return nullptr;
  // The global set-up runs while other threads exist. libcurl allows that when it says
  // it is thread-safe (7.84 and later, built with atomics, as Debian's is); an older or
  // other build is not used.
  const curl_version_info_data* version = curl.version_info(CURLVERSION_NOW);
  if (!version || !(version->features & CURL_VERSION_THREADSAFE)) return nullptr;
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &curl;
}

}  // namespace

const CurlLibrary* curl_library() {
  static std::once_flag once;
  static const CurlLibrary* loaded = nullptr;
  std::call_once(once, [] { loaded = load(); });
  return loaded;
}

}  // namespace velomir::app
