#include "app/run.hpp"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/allowed.hpp"
#include "app/builtin_context.hpp"
#include "app/commands/command_table.hpp"
#include "app/connect.hpp"
#include "app/connection_attempts.hpp"
#include "app/main_window.hpp"
#include "app/open_address.hpp"
#include "app/server_probe.hpp"
#include "shell/shell.hpp"

namespace velomir::app {

namespace {

// Ends at once, without running exit handlers: the HTTP client library may still be
// loading on its own thread, and tearing down what it sets up under it would crash the
// app instead of reporting the failure.
[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace

shell::Builder app_builder(StartUp start_up) {
  shell::Builder builder;
  builder.plugin(shell::notification_plugin())
      .plugin(shell::url_opener_plugin())
      .manage<Allowed>()
      .manage<ConnectionAttempts>()
      .manage<AddressFromOutside>()
      .invoke_handler(commands::dispatch)
      .setup([start_up](const shell::AppHandle& app) -> Result<void> {
        Result<void> opened = setup_main_window(app);
        if (opened && start_up == StartUp::kConnectAtOnce) start_connecting(app);
        return opened;
      })
      .on_open(open_address);
  return builder;
}

void run(int argc, char** argv) {
  // First of all: the shell makes its choices about the process's environment while
  // this is still the only thread.
  shell::Builder builder = app_builder();
  builder.arguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));

  // The first probe comes once the window is open; its library loads meanwhile, on the
  // core that GTK's start leaves idle.
  preload_http_client();

  Result<shell::Context> context = build_context_on_own_thread(builder.builtin_origin());
  if (!context) die(context.error().message);

  Result<shell::App> app = builder.build(std::move(*context));
  if (!app) die("error while running VeloMir: " + app.error().message);
  app->run();
}

}  // namespace velomir::app
