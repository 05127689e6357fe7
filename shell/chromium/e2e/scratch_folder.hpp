// A folder of the test's own under $TMPDIR (or /tmp), removed with everything in it.
#pragma once

#include <string>

#include "base/result.hpp"

namespace velomir::shell::chromium::e2e {

class ScratchFolder {
 public:
  static Result<ScratchFolder> create(const std::string& prefix);
  ScratchFolder(ScratchFolder&& other) noexcept;
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ScratchFolder(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::string& path() const { return path_; }

 private:
  explicit ScratchFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace velomir::shell::chromium::e2e
