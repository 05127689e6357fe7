/*
 * Finds the Chromium program to start, from the override or by its usual name. Both roads use the
 * same folder search and the same test for an executable file, and the first match in PATH order
 * wins. An override that leads nowhere is an error and doesn't fall back to the usual name.
 */
#include "shell/chromium/chromium_executable.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace velomir::shell::chromium {

namespace {

bool is_executable_file(const std::string& path) {
  struct stat info {};
  // Folders often pass the X_OK test too, so the file type is checked as well; stat follows
  // symbolic links, so a link to a program counts.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Empty entries of PATH would mean the current folder; a program run from wherever the
// app was started is not the system's Chromium, so they are skipped.
std::optional<std::string> search_path(std::string_view name, std::string_view path_variable) {
  while (!path_variable.empty()) {
    const std::size_t colon = path_variable.find(':');
    const std::string_view folder = path_variable.substr(0, colon);
    // The last entry has no colon and empties the rest, which ends the loop: "/usr/bin::/opt"
    // gives "/usr/bin", an empty entry and "/opt".
    path_variable = colon == std::string_view::npos ? std::string_view{} : path_variable.substr(colon + 1);
    if (folder.empty()) continue;
    std::string candidate(folder);
    if (candidate.back() != '/') candidate.push_back('/');
    candidate.append(name);
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> find_chromium(const std::optional<std::string>& override_value,
                                  std::string_view path_variable) {
  if (override_value && !override_value->empty()) {
    const std::string& named = *override_value;
    // A slash makes it a path, used as given and not looked up on PATH.
    if (named.find('/') != std::string::npos) {
      if (is_executable_file(named)) return named;
    } else if (auto found = search_path(named, path_variable)) {
      return *found;
    }
    return fail(ErrorCode::kNotFound, std::string(kChromiumOverrideVariable) + " names \"" + named +
                                          "\", which is not an executable file");
  }
  if (auto found = search_path(kChromiumProgram, path_variable)) return *found;
  return fail(ErrorCode::kNotFound, "Chromium was not found on PATH: install the Debian package " +
                                        std::string(kChromiumPackage) + " (or set " +
                                        std::string(kChromiumOverrideVariable) + " to its path)");
}

Result<std::string> find_chromium_from_environment() {
  const std::string variable(kChromiumOverrideVariable);
  const char* override_value = std::getenv(variable.c_str());
  const char* path = std::getenv("PATH");
  // getenv gives null for an unset variable: no override in the one case, an empty search in the
  // other.
  return find_chromium(override_value ? std::optional<std::string>(override_value) : std::nullopt,
                       path ? path : "");
}

}  // namespace velomir::shell::chromium
