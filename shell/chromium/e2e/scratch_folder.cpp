#include "shell/chromium/e2e/scratch_folder.hpp"

#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace velomir::shell::chromium::e2e {

Result<ScratchFolder> ScratchFolder::create(const std::string& prefix) {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / (prefix + "XXXXXX")).string();
  if (error || !mkdtemp(pattern.data())) return fail("cannot make a scratch folder like " + pattern);
  return ScratchFolder(pattern);
}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  // Chromium's helpers may still be writing their last files; what they leave behind
  // after a second pass is not worth failing a test for.
  std::error_code error;
  for (int pass = 0; pass < 2 && std::filesystem::exists(path_, error); ++pass) std::filesystem::remove_all(path_, error);
}

}  // namespace velomir::shell::chromium::e2e
