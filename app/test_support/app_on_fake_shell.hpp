// The app as run() assembles it (plug-ins, Allowed, command table, setup hook, built-in
// context) on the in-memory shell, for tests without an engine or a display. The setup
// hook has run: the window "main" shows the start page. Unless asked, the app makes no
// connection attempt of its own: the test's calls of connect are the only ones.
// `arguments` stand for the process's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/run.hpp"
#include "base/result.hpp"
#include "shell/fake/fake_shell.hpp"

namespace velomir::test_support {

Result<shell::fake::RunningApp> start_app_on_fake_shell(
    app::StartUp start_up = app::StartUp::kWindowOnly, std::vector<std::string> arguments = {});

// The origin of the built-in pages, whose start page calls connect.
inline constexpr const char* kStartPageOrigin = "velomir://localhost";

// Sets VELOMIR_SERVER for its lifetime and restores what was there before.
class ServerVariable {
 public:
  explicit ServerVariable(const std::string& value);
  ~ServerVariable();
  ServerVariable(const ServerVariable&) = delete;
  ServerVariable& operator=(const ServerVariable&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace velomir::test_support
