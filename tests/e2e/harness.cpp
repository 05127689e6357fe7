#include "tests/e2e/harness.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <httplib.h>

#include "config/app_config.hpp"
#include "tests/e2e/engine_scope.hpp"

namespace velomir::e2e {

namespace {

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

std::vector<std::string> env_strings(const Environment& env) {
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

// A program to run, with its arguments and environment laid out before the fork: the
// child of a process with threads (the test servers') may only make system calls until
// it execs. An allocation there can wait forever on a lock some other thread held at the
// fork, and the sanitizers' allocators hold theirs longer.
class PreparedExec {
 public:
  PreparedExec(std::vector<std::string> argv, const Environment& env)
      : argv_(std::move(argv)), env_(env_strings(env)), args_(c_strings(argv_)), envp_(c_strings(env_)) {}
  PreparedExec(const PreparedExec&) = delete;
  PreparedExec& operator=(const PreparedExec&) = delete;

  [[noreturn]] void exec() const {
    execvpe(args_[0], args_.data(), envp_.data());
    _exit(127);
  }

 private:
  std::vector<std::string> argv_;
  std::vector<std::string> env_;
  std::vector<char*> args_;
  std::vector<char*> envp_;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int decode_status(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

// ---- Process ------------------------------------------------------------------------

Process::Process(std::vector<std::string> argv, const Environment& env, const std::string& log_dir) {
  static int counter = 0;
  std::string stem = log_dir + "/process-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  out_path_ = stem + ".out";
  err_path_ = stem + ".err";
  const PreparedExec program(std::move(argv), env);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setpgid(0, 0);  // its own group, so the engine's helper processes end with it
    // A test killed on its deadline takes the app with it, so no app is left behind
    // running with nobody to end it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    program.exec();
  }
  setpgid(pid_, pid_);
}

Process::~Process() { terminate(); }

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    int raw = 0;
    pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = decode_status(raw);
      kill(-pid_, SIGKILL);  // leftovers of the group
      return status_;
    }
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

bool Process::running() { return !wait(0ms).has_value(); }

void Process::terminate() {
  if (pid_ <= 0 || status_) return;
  kill(-pid_, SIGTERM);
  if (!wait(3s)) {
    kill(-pid_, SIGKILL);
    wait(3s);
  }
}

std::string Process::stdout_text() const { return read_file(out_path_); }
std::string Process::stderr_text() const { return read_file(err_path_); }

std::string run(const std::vector<std::string>& argv, const Environment& env, int* status) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  const PreparedExec program(argv, env);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    program.exec();
  }
  close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  if (status) *status = decode_status(raw);
  return out;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds every) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(every);
  }
}

// ---- VirtualDisplay -------------------------------------------------------------------

VirtualDisplay::VirtualDisplay() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const std::string fd = std::to_string(fds[1]);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    close(fds[0]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

// ---- TestServer -----------------------------------------------------------------------

TestServer::TestServer() : server_(std::make_unique<httplib::Server>()) {
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    RecordedRequest recorded{request.method, request.path, {}};
    for (const auto& [name, value] : request.headers) recorded.headers[name] = value;
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(recorded));
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Bodies are read after pre-routing, so reports are kept by their own handler.
  server_->Post("/report", [this](const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard lock(mutex_);
      reports_.push_back(request.body);
    }
    response.status = 204;
  });
}

TestServer::~TestServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void TestServer::start(const std::string& host) {
  host_ = host;
  port_ = server_->bind_to_any_port(host);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  eventually([this] { return server_->is_running(); }, 5s, 5ms);
}

void TestServer::start_on(int port) {
  if (!server_->bind_to_port("127.0.0.1", port)) throw std::runtime_error("port in use");
  port_ = port;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  eventually([this] { return server_->is_running(); }, 5s, 5ms);
}

int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

std::string TestServer::origin() const {
  const std::string host = host_.find(':') == std::string::npos ? host_ : "[" + host_ + "]";
  return "http://" + host + ":" + std::to_string(port_);
}

std::vector<RecordedRequest> TestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t TestServer::count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& request : requests_) n += request.path == path;
  return n;
}

std::vector<std::string> TestServer::reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

// ---- Desktop --------------------------------------------------------------------------

Desktop::Desktop()
    : home_(test_fixtures::TempDir::create("velomir-e2e-").value()),
      bus_(test_fixtures::PrivateSessionBus::start(home_.path()).value()) {
  std::string out = run({"sh", fixture_script("handler/setup-xdg.sh"), home_.path() + "/xdg"},
                        {{"PATH", std::getenv("PATH")}});
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    auto eq = line.find('=');
    if (eq != std::string::npos) xdg_[line.substr(0, eq)] = line.substr(eq + 1);
  }
  mkdir((home_.path() + "/runtime").c_str(), 0700);
}

Environment Desktop::environment() const {
  Environment env = xdg_;
  env["HOME"] = home_.path();
  env["PATH"] = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  env["DISPLAY"] = display_.name();
  env["DBUS_SESSION_BUS_ADDRESS"] = bus_->address();
  env["XDG_RUNTIME_DIR"] = home_.path() + "/runtime";
  env["XDG_CACHE_HOME"] = home_.path() + "/cache";
  env["GDK_BACKEND"] = "x11";
  env["NO_AT_BRIDGE"] = "1";
  env["LANG"] = "C.UTF-8";
  // XDG_DATA_DIRS is private to the test (so only the test handler handles URLs); the
  // engine still needs the system's settings schemas.
  env["GSETTINGS_SCHEMA_DIR"] = "/usr/share/glib-2.0/schemas";
  env["GTK_A11Y"] = "none";
  // The engine the suite runs on: the test process's VELOMIR_TEST_ENGINE, WebKitGTK
  // unless it says otherwise. A test of one engine asks for it in its own environment.
  env["VELOMIR_ENGINE"] = engine_name(test_engine());
  return env;
}

std::string Desktop::handler_log() const {
  auto found = xdg_.find("VELOMIR_TEST_HANDLER_LOG");
  return found == xdg_.end() ? "" : found->second;
}

std::vector<std::string> Desktop::handled_urls() const {
  std::istringstream lines(read_file(handler_log()));
  std::vector<std::string> urls;
  for (std::string line; std::getline(lines, line);) urls.push_back(line);
  return urls;
}

std::unique_ptr<Process> Desktop::launch_velomir(const Environment& extra,
                                                 const std::vector<std::string>& args) const {
  Environment env = environment();
  for (const auto& [name, value] : extra) env[name] = value;
  std::vector<std::string> argv{velomir_binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<Process>(argv, env, home_.path());
}

std::string Desktop::xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, environment());
}

std::vector<std::string> Desktop::windows(const std::string& title) const {
  std::istringstream lines(xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids.push_back(line);
  }
  return ids;
}

std::vector<std::string> Desktop::app_windows() const {
  std::istringstream lines(xdotool({"search", "--onlyvisible", "--class", "^" + std::string(config::kIdentifier) + "$"}));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids.push_back(line);
  }
  // A client's window ids grow as it makes windows: the smallest is its oldest.
  std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
    return std::stoul(a) < std::stoul(b);
  });
  return ids;
}

std::optional<std::string> Desktop::find_app_window(std::chrono::milliseconds timeout) const {
  std::optional<std::string> found;
  eventually([&] {
    auto ids = app_windows();
    if (!ids.empty()) found = ids.front();
    return found.has_value();
  }, timeout, 100ms);
  return found;
}

std::optional<std::string> Desktop::find_window(const std::string& title,
                                                std::chrono::milliseconds timeout) const {
  std::optional<std::string> found;
  eventually([&] {
    auto ids = windows(title);
    if (!ids.empty()) found = ids.front();
    return found.has_value();
  }, timeout, 100ms);
  return found;
}

std::pair<int, int> Desktop::window_size(const std::string& window) const {
  std::istringstream text(run({"xwininfo", "-id", window}, environment()));
  int width = -1, height = -1;
  for (std::string line; std::getline(text, line);) {
    if (line.find("Width:") != std::string::npos) width = std::stoi(line.substr(line.find(':') + 1));
    if (line.find("Height:") != std::string::npos) height = std::stoi(line.substr(line.find(':') + 1));
  }
  return {width, height};
}

std::string Desktop::window_property(const std::string& window, const std::string& property) const {
  return run({"xprop", "-id", window, property}, environment());
}

void Desktop::close_window(const std::string& window) const {
  run({fixture_binary("x11-close-window"), window}, environment());
}

std::string velomir_binary() { return VELOMIR_BINARY; }
std::string fixture_binary(const std::string& name) { return std::string(VELOMIR_FIXTURES_BUILD_DIR) + "/" + name; }
std::string fixture_script(const std::string& name) { return std::string(VELOMIR_FIXTURES_SOURCE_DIR) + "/" + name; }

std::string what_happened(Process& app, const TestServer& server) {
  std::optional<int> status = app.wait(0ms);
  std::string text = status ? "velomir ended with " + std::to_string(*status) : "velomir runs";
  text += "; the server was asked:";
  for (const RecordedRequest& request : server.requests()) text += " " + request.method + " " + request.path + ",";
  return text + "\nvelomir's standard error:\n" + app.stderr_text();
}

}  // namespace velomir::e2e
