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

// Chromium's value for "never predict network actions".
constexpr int kNetworkPredictionNever = 2;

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
  nlohmann::json& net = preferences["net"];
  if (!net.is_object()) net = nlohmann::json::object();
  if (net.value("network_prediction_options", -1) == kNetworkPredictionNever) return {};
  net["network_prediction_options"] = kNetworkPredictionNever;
  return replace_file(path, preferences.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 0600);
}

}  // namespace velomir::shell::chromium
