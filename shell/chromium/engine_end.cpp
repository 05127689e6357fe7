// How the app ends on Chromium: its last window closed (status 0), a stop signal
// (Chromium closes its windows first, unasked, then 0), or Chromium gone by itself (a
// line and status 1).
// Whichever way, the app ends only once Chromium's browser process has, and none of its
// helpers is left behind.
#include <glib-unix.h>
#include <signal.h>

#include <chrono>
#include <cstdio>

#include "shell/chromium/app_closing.hpp"
#include "shell/chromium/app_windows.hpp"
#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/engine_launch.hpp"

namespace velomir::shell::chromium {

namespace {

using namespace std::chrono_literals;

// Chromium closes its windows and ends in well under a second; one that doesn't is
// left by closing the pipe, which ends it too.
constexpr guint kSecondsToClose = 10;

void ignore_answer(Result<nlohmann::json>) {}

gboolean on_stop_signal(gpointer data) {
  static_cast<ChromiumApp*>(data)->stop();
  return G_SOURCE_CONTINUE;
}

gboolean on_close_overdue(gpointer data) {
  auto* app = static_cast<ChromiumApp*>(data);
  if (app->engine) app->engine->connection().close();
  return G_SOURCE_REMOVE;
}

// Asks Chromium to close its windows, and makes sure it does.
void close_chromium(ChromiumApp& app) {
  app.engine->connection().send("Browser.close", nlohmann::json::object(), ignore_answer);
  g_timeout_add_seconds(kSecondsToClose, on_close_overdue, &app);
}

}  // namespace

void ChromiumApp::watch_stop_signals() {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_stop_signal, this);
}

void ChromiumApp::stop() {
  if (stopping) return;
  stopping = true;
  if (!engine || !engine->connection().is_open()) {
    // Chromium never started (or has gone already): nothing to wait for.
    g_application_quit(application);
    return;
  }
  // The session is ending: the window is kept as it is now, and its page asks nothing.
  if (engine->geometry) engine->geometry->save();
  close_chromium(*this);
}

void ChromiumApp::window_gone(ChromiumWindow& window) {
  window.closed = true;
  window.ready = false;
  const bool main = window.rules().single_instance_role;
  const std::string label = window.label;
  // The app's record held the last reference but one: the caller's.
  forget_window(label);
  // The popups kept with it go with it, unasked.
  close_popups_of(*this, window);
  // Its place in the app's close; with "main" gone the others are asked now.
  closing->window_gone(label, main);
  if (windows_gone || stopping || has_open_window()) return;
  windows_gone = true;
  // The last window has gone: whatever else Chromium shows (its developer tools) goes.
  if (engine && engine->connection().is_open()) close_chromium(*this);
}

bool ChromiumApp::has_open_window() {
  for (const auto& core : all_windows()) {
    const ChromiumWindow& window = chromium_window(*core);
    if (window.closed) continue;
    // A popup whose opener has gone is closing with it.
    if (window.rules().tied_to_opener) {
      std::shared_ptr<ChromiumWindow> opener = window.opener.lock();
      if (!opener || opener->closed) continue;
    }
    return true;
  }
  return false;
}

void ChromiumApp::engine_ended(const Error& why) {
  const bool expected = stopping || windows_gone;
  std::optional<int> status;
  if (engine) {
    ChromiumProcess& process = engine->chromium.process;
    status = process.wait(5s);
    if (!status) {
      process.terminate();
      status = process.wait(5s);
    }
    // Its helpers (zygotes, utilities) share its process group and have nothing left
    // to serve: they go with it rather than linger after the app.
    kill(-process.pid(), SIGKILL);
  }
  if (!expected) {
    const std::string how = status ? "exit status " + std::to_string(*status) + "; " + why.message : why.message;
    std::fprintf(stderr, "%s: Chromium ended unexpectedly (%s)\n", context.config.product_name.c_str(), how.c_str());
    exit_status = 1;
  }
  g_application_quit(application);
}

void ChromiumApp::fail_engine(const std::string& message, int status) {
  std::fprintf(stderr, "error while running %s: %s\n", context.config.product_name.c_str(), message.c_str());
  std::fflush(stderr);
  exit_status = status;
  stopping = true;
  if (engine && engine->connection().is_open()) {
    engine->connection().close();
  } else {
    g_application_quit(application);
  }
}

}  // namespace velomir::shell::chromium
