#include "shell/chromium/profile_preferences.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "shell/chromium/replaced_file.hpp"

namespace velomir::shell::chromium {

namespace {

// A preference by its dotted path, and the value VeloMir keeps there.
struct KeptPreference {
  const char* path;
  nlohmann::json value;
};

// Chromium's own offers that VeloMir's window doesn't make: no speculative connections
// (2 = never), no offer to send the page to a translation service, and no saved
// passwords, addresses or cards (kept with an obfuscation key built into Chromium where
// the desktop has no keyring; the web app signs its users in itself).
const KeptPreference kKeptPreferences[] = {
    {"net.network_prediction_options", 2},
    {"translate.enabled", false},
    {"credentials_enable_service", false},
    {"profile.password_manager_enabled", false},
    {"autofill.profile_enabled", false},
    {"autofill.credit_card_enabled", false},
};

Result<void> make_folder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("cannot make " + folder + ": " + std::strerror(errno));
  }
  return {};
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

Result<void> keep_profile_preferences(const std::string& profile) {
  // The profile's parent folders are the app's data folder, made here when missing.
  for (std::size_t slash = profile.find('/', 1); slash != std::string::npos; slash = profile.find('/', slash + 1)) {
    if (Result<void> made = make_folder(profile.substr(0, slash)); !made) return made;
  }
  if (Result<void> made = make_folder(profile); !made) return made;
  const std::string folder = profile + "/Default";
  if (Result<void> made = make_folder(folder); !made) return made;

  const std::string path = folder + "/Preferences";
  nlohmann::json preferences = nlohmann::json::parse(read_text(path), nullptr, false);
  // A file Chromium can't read either starts afresh.
  if (!preferences.is_object()) preferences = nlohmann::json::object();
  bool changed = false;
  for (const KeptPreference& kept : kKeptPreferences) {
    // A value of another shape where an object belongs is Chromium's no longer: replaced.
    nlohmann::json* node = &preferences;
    const std::string dotted = kept.path;
    for (std::size_t start = 0, dot; (dot = dotted.find('.', start)) != std::string::npos; start = dot + 1) {
      nlohmann::json& next = (*node)[dotted.substr(start, dot - start)];
      if (!next.is_object()) next = nlohmann::json::object();
      node = &next;
    }
    nlohmann::json& value = (*node)[dotted.substr(dotted.rfind('.') + 1)];
    if (value == kept.value) continue;
    value = kept.value;
    changed = true;
  }
  // Chromium remembers where its app windows were ("browser.app_window_placement", by
  // the --app address) and opens them there again; VeloMir's own state file says how
  // "main" opens, as in the WebKit engine, so Chromium's memory of it is forgotten.
  if (auto browser = preferences.find("browser"); browser != preferences.end() && browser->is_object()) {
    if (browser->erase("app_window_placement") > 0) changed = true;
  }
  if (!changed) return {};
  return replace_file(path, preferences.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 0600);
}

}  // namespace velomir::shell::chromium
