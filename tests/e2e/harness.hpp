// Real peers for end-to-end tests: a virtual X display, a private D-Bus session bus,
// XDG folders of our own, local HTTP servers, and the real velomir process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/notification_server/private_session_bus.hpp"
#include "tests/fixtures/notification_server/temp_dir.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace velomir::e2e {

using namespace std::chrono_literals;
using Environment = std::map<std::string, std::string>;

// A child process with its output kept in files.
class Process {
 public:
  // Starts argv[0] (a path) with exactly `env`; output goes to files in log_dir.
  Process(std::vector<std::string> argv, const Environment& env, const std::string& log_dir);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // Exit status (or 128 + signal); nullopt when still running at the deadline.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  bool running();
  void terminate();
  std::string stdout_text() const;
  std::string stderr_text() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string out_path_;
  std::string err_path_;
};

// Runs a command to its end and returns its standard output.
std::string run(const std::vector<std::string>& argv, const Environment& env, int* status = nullptr);

// Polls until the predicate holds or the timeout passes.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds every = 50ms);

// An Xvfb server on a display number it picks itself.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;
};

// An HTTP server on 127.0.0.1 with a port of its own and a log of what it was asked.
class TestServer {
 public:
  TestServer();
  ~TestServer();
  httplib::Server& http() { return *server_; }
  // Listens on a port of its own on `host` (an IP address: "127.0.0.1", or "::1").
  void start(const std::string& host = "127.0.0.1");
  // Listens on a given port (one that free_port() found).
  void start_on(int port);
  int port() const { return port_; }
  std::string origin() const;
  std::vector<RecordedRequest> requests() const;
  std::size_t count(const std::string& path) const;
  std::vector<std::string> reports() const;  // bodies POSTed to /report

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::string host_ = "127.0.0.1";
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::string> reports_;
};

// For a failed wait: whether `app` still runs, what `server` was asked, in order, and
// what the app wrote to its standard error.
std::string what_happened(Process& app, const TestServer& server);

// Everything a velomir run needs around it, in folders of its own.
class Desktop {
 public:
  Desktop();
  Environment environment() const;
  const std::string& home() const { return home_.path(); }
  const std::string& display() const { return display_.name(); }
  const std::string& bus() const { return bus_->address(); }
  std::string handler_log() const;
  std::vector<std::string> handled_urls() const;

  std::unique_ptr<Process> launch_velomir(const Environment& extra = {},
                                          const std::vector<std::string>& args = {}) const;

  // X11 helpers on this desktop's display.
  std::optional<std::string> find_window(const std::string& title, std::chrono::milliseconds timeout) const;
  std::vector<std::string> windows(const std::string& title) const;
  // The app's shown windows, oldest first: those whose WM_CLASS class is the app's
  // identifier, which both engines set (the title is the engine's: Chromium's app window
  // shows the page's <title>). The GTK backend's own dialogs are of that class too.
  std::vector<std::string> app_windows() const;
  // The app's first window ("main") once it shows: its oldest window.
  std::optional<std::string> find_app_window(std::chrono::milliseconds timeout) const;
  std::string xdotool(const std::vector<std::string>& args) const;
  std::pair<int, int> window_size(const std::string& window) const;
  std::string window_property(const std::string& window, const std::string& property) const;
  void close_window(const std::string& window) const;

 private:
  test_fixtures::TempDir home_;
  VirtualDisplay display_;
  std::unique_ptr<test_fixtures::PrivateSessionBus> bus_;
  Environment xdg_;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
int free_port();

std::string velomir_binary();
std::string fixture_binary(const std::string& name);  // built test peers
std::string fixture_script(const std::string& name);  // scripts kept in the source tree

}  // namespace velomir::e2e
