/*
 * Reads the profile's preferences as JSON, erases one key under "browser" and writes the file back
 * if that key was there.
 */
#include "shell/chromium/chromium_window_placement.hpp"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "shell/chromium/replaced_file.hpp"

namespace velomir::shell::chromium {

Result<void> forget_app_window_placement(const std::string& profile) {
  const std::string path = profile + "/Default/Preferences";
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With exceptions off, malformed text gives a discarded value, which is no object, so such a
  // file is left as it is.
  nlohmann::json preferences = nlohmann::json::parse(text, nullptr, false);
  if (!preferences.is_object()) return {};
  auto browser = preferences.find("browser");
  if (browser == preferences.end() || !browser->is_object() || browser->erase("app_window_placement") == 0) return {};
  return replace_file(path, preferences.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 0600);
}

}  // namespace velomir::shell::chromium
