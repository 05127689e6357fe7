// Chromium's browser process as the app holds it: started with the DevTools pipe on its
// fds 3 and 4, in a process group of its own (so ending it ends its helpers, and a
// terminal's Ctrl+C reaches the app, which then closes Chromium), and reaped by its owner.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "shell/chromium/unique_fd.hpp"

namespace velomir::shell::chromium {

struct SpawnRequest {
  std::string program;                    // a path, as find_chromium gives it
  std::vector<std::string> arguments;     // after the program
  std::vector<std::string> environment;   // NAME=value: exactly what Chromium gets
  // Chromium's standard output and error are appended there; inherited when unset.
  std::optional<std::string> output_path;
};

// A started Chromium. Ending it is its owner's call (close the pipe, Browser.close);
// dropping a running one sends its group SIGTERM and waits for the browser process.
class ChromiumProcess {
 public:
  ChromiumProcess(pid_t pid, UniqueFd exit_fd) : pid_(pid), exit_fd_(std::move(exit_fd)) {}
  ChromiumProcess(ChromiumProcess&& other) noexcept;
  ChromiumProcess& operator=(ChromiumProcess&& other) noexcept;
  ChromiumProcess(const ChromiumProcess&) = delete;
  ChromiumProcess& operator=(const ChromiumProcess&) = delete;
  ~ChromiumProcess();

  pid_t pid() const { return pid_; }
  // Readable once the browser process has ended, for a poll loop that waits on it.
  int exit_fd() const { return exit_fd_.get(); }
  // The exit status (the code, or 128 + the signal) once it has ended; nullopt while it
  // runs. The first answer reaps the process.
  std::optional<int> exit_status();
  // Waits for the end; nullopt when it still runs after `timeout`.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // SIGTERM to its process group; Chromium then closes its windows and ends.
  void terminate();

 private:
  void end();

  pid_t pid_ = -1;
  UniqueFd exit_fd_;
  std::optional<int> status_;
};

struct SpawnedChromium {
  ChromiumProcess process;
  UniqueFd to_browser;    // commands: Chromium reads them on its fd 3
  UniqueFd from_browser;  // answers and events: Chromium writes them on its fd 4
};

// Starts the program with the pipe's other ends as its fds 3 and 4, standard input from
// /dev/null and no other descriptor of this process. Both ends here are close-on-exec
// and non-blocking.
Result<SpawnedChromium> spawn_chromium(const SpawnRequest& request);

// This process's environment as NAME=value texts.
std::vector<std::string> current_environment();

}  // namespace velomir::shell::chromium
