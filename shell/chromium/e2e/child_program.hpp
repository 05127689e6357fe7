// Helper programs of the tests' desktop (Xvfb, dbus-daemon, xdotool), started without
// anything but system calls between fork and exec: the test process has threads.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "shell/chromium/unique_fd.hpp"

namespace velomir::shell::chromium::e2e {

class ChildProgram {
 public:
  // Starts argv (argv[0] looked up on PATH) with `environment`; its output goes to
  // /dev/null. When `fd3` is given, the program gets it as its fd 3.
  static Result<ChildProgram> start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                                    const std::optional<int>& fd3 = std::nullopt);
  // Runs argv to its end; its exit status (or 128 + the signal).
  static Result<int> run(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

  ChildProgram(ChildProgram&& other) noexcept;
  ChildProgram& operator=(ChildProgram&&) = delete;
  ChildProgram(const ChildProgram&) = delete;
  ~ChildProgram();  // SIGTERM, then reaped

 private:
  explicit ChildProgram(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
};

// Reads one line from `fd` (without its newline); an error at the end of input.
Result<std::string> read_line(int fd);

}  // namespace velomir::shell::chromium::e2e
