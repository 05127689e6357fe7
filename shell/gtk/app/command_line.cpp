#include "shell/gtk/app/command_line.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "shell/gtk/core/webkit_app.hpp"

namespace velomir::shell::gtk {

namespace {

// Hands each address to the open handler. A refusal is the handler's to report in this
// process; a later start that handed the address over is told too (on its own standard
// error) and ends with status 1.
int open_addresses(detail::AppCore& core, const std::vector<std::string>& addresses,
                   GApplicationCommandLine* later_start) {
  if (!core.open) return 0;
  int status = 0;
  for (const std::string& address : addresses) {
    Result<void> opened = core.open(AppHandle(core.self.lock()), address);
    if (opened) continue;
    status = 1;
    if (later_start) g_application_command_line_printerr(later_start, "%s\n", opened.error().message.c_str());
  }
  return status;
}

int on_command_line(GApplication* app, GApplicationCommandLine* line, gpointer data) {
  auto& core = *static_cast<detail::AppCore*>(data);
  if (!g_application_command_line_get_is_remote(line)) {
    // This process's own start: the setup hook opens the window first. Its arguments
    // were kept by the builder, since GLib was handed none.
    g_application_activate(app);
    open_addresses(core, core.arguments, nullptr);
    return 0;
  }
  // A later start; it asked for activation first, so the window is already in front.
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(line, &argc);
  std::vector<std::string> addresses;
  for (int i = 1; i < argc; ++i) addresses.emplace_back(argv[i]);
  g_strfreev(argv);
  return open_addresses(core, addresses, line);
}

}  // namespace

void take_command_lines(GApplication* app, detail::AppCore& core) {
  g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), &core);
}

int hand_over_arguments(GApplication* app, detail::AppCore& core) {
  if (core.arguments.empty()) return 0;
  if (!g_application_get_is_remote(app)) {
    // Only the lock file found the running app: without a session bus there is no way
    // to reach it, and the address would silently be lost.
    std::fprintf(stderr, "%s already runs, but without a session bus the address can't be handed to it\n",
                 core.context.config.product_name.c_str());
    return 1;
  }
  // GLib sends the command line to the running app and waits for its answer; what that
  // app prints for this start arrives on this process's standard error.
  std::vector<std::string> words;
  words.push_back(g_get_prgname() ? g_get_prgname() : "velomir");
  words.insert(words.end(), core.arguments.begin(), core.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return g_application_run(app, static_cast<int>(words.size()), argv.data());
}

void take_command_lines(WebkitApp& core) { take_command_lines(G_APPLICATION(core.gtk_app), core); }

int hand_over_arguments(WebkitApp& core) { return hand_over_arguments(G_APPLICATION(core.gtk_app), core); }

}  // namespace velomir::shell::gtk
