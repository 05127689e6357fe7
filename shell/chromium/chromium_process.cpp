#include "shell/chromium/chromium_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace velomir::shell::chromium {

namespace {

constexpr int kCommandsFd = 3;
constexpr int kEventsFd = 4;
// The child's ends are parked at or above this before they are moved to 3 and 4: an end
// that happened to be 3 or 4 itself would be overwritten by the other's move.
constexpr int kParkedFdFloor = 10;
constexpr auto kEndAfterTerminate = std::chrono::seconds(5);

std::string system_error(const std::string& what, int error) { return what + ": " + std::strerror(error); }

int decode_status(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

Result<UniqueFd> parked(UniqueFd fd) {
  const int moved = fcntl(fd.get(), F_DUPFD_CLOEXEC, kParkedFdFloor);
  if (moved < 0) return fail(system_error("cannot move a pipe end", errno));
  return UniqueFd(moved);
}

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

// Close-on-exec, so that no other child of the app keeps an end open: Chromium's exit is
// seen as the end of the pipe only once every copy of its write end is closed.
Result<Pipe> close_on_exec_pipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return fail(system_error("cannot make a pipe", errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

Result<void> make_non_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    return fail(system_error("cannot make a pipe end non-blocking", errno));
  }
  return {};
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (std::string& text : strings) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// posix_spawn's own cleanup, whichever way spawning ends.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

ChromiumProcess::ChromiumProcess(ChromiumProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), exit_fd_(std::move(other.exit_fd_)), status_(other.status_) {}

ChromiumProcess& ChromiumProcess::operator=(ChromiumProcess&& other) noexcept {
  if (this != &other) {
    end();
    pid_ = std::exchange(other.pid_, -1);
    exit_fd_ = std::move(other.exit_fd_);
    status_ = other.status_;
  }
  return *this;
}

ChromiumProcess::~ChromiumProcess() { end(); }

void ChromiumProcess::end() {
  if (pid_ <= 0 || status_) return;
  terminate();
  if (!wait(kEndAfterTerminate)) {
    kill(-pid_, SIGKILL);
    int raw = 0;
    if (waitpid(pid_, &raw, 0) == pid_) status_ = decode_status(raw);
  }
}

std::optional<int> ChromiumProcess::exit_status() {
  if (status_ || pid_ <= 0) return status_;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) == pid_) status_ = decode_status(raw);
  return status_;
}

std::optional<int> ChromiumProcess::wait(std::chrono::milliseconds timeout) {
  if (exit_status() || pid_ <= 0) return status_;
  pollfd ended{exit_fd_.get(), POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return exit_status();
    const int ready = poll(&ended, 1, static_cast<int>(left.count()));
    if (ready > 0) {
      // The process descriptor is readable from the moment the process is a zombie.
      int raw = 0;
      if (waitpid(pid_, &raw, 0) == pid_) status_ = decode_status(raw);
      return status_;
    }
    if (ready < 0 && errno != EINTR) return exit_status();
  }
}

void ChromiumProcess::terminate() {
  // Only while unreaped: afterwards the group's number may belong to someone else.
  if (pid_ > 0 && !exit_status()) kill(-pid_, SIGTERM);
}

Result<SpawnedChromium> spawn_chromium(const SpawnRequest& request) {
  auto commands = close_on_exec_pipe();
  if (!commands) return commands.error();
  auto events = close_on_exec_pipe();
  if (!events) return events.error();
  auto child_commands = parked(std::move(commands->read_end));
  if (!child_commands) return child_commands.error();
  auto child_events = parked(std::move(events->write_end));
  if (!child_events) return child_events.error();

  UniqueFd output;
  if (request.output_path) {
    output.reset(open(request.output_path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!output.valid()) return fail(system_error("cannot open " + *request.output_path, errno));
    auto parked_output = parked(std::move(output));
    if (!parked_output) return parked_output.error();
    output = std::move(parked_output.value());
  }

  // Everything the child needs is laid out here: the app has threads, so between fork
  // and exec the child may only make system calls (posix_spawn's child does just that).
  std::vector<std::string> argv_strings{request.program};
  argv_strings.insert(argv_strings.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> env_strings = request.environment;
  std::vector<char*> argv = c_strings(argv_strings);
  std::vector<char*> envp = c_strings(env_strings);

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  if (output.valid()) {
    posix_spawn_file_actions_adddup2(&setup.actions, output.get(), 1);
    posix_spawn_file_actions_adddup2(&setup.actions, output.get(), 2);
  }
  posix_spawn_file_actions_adddup2(&setup.actions, child_commands->get(), kCommandsFd);
  posix_spawn_file_actions_adddup2(&setup.actions, child_events->get(), kEventsFd);
  // Descriptors the app opened without close-on-exec stay out of Chromium.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, kEventsFd + 1);

  // A signal the app blocks or ignores (its own SIGPIPE or SIGTERM handling) must not
  // carry over into Chromium.
  sigset_t no_signals;
  sigemptyset(&no_signals);
  sigset_t all_signals;
  sigfillset(&all_signals);
  posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
  posix_spawnattr_setsigdefault(&setup.attributes, &all_signals);
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, request.program.c_str(), &setup.actions, &setup.attributes,
                                  argv.data(), envp.data());
  if (spawned != 0) return fail(system_error("cannot start " + request.program, spawned));

  // Race-free: the process can't be reaped (and its number reused) before we wait for it.
  UniqueFd exit_fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  ChromiumProcess process(pid, std::move(exit_fd));
  if (process.exit_fd() < 0) return fail(system_error("cannot watch Chromium's process", errno));

  if (auto made = make_non_blocking(commands->write_end.get()); !made) return made.error();
  if (auto made = make_non_blocking(events->read_end.get()); !made) return made.error();
  return SpawnedChromium{std::move(process), std::move(commands->write_end), std::move(events->read_end)};
}

std::vector<std::string> current_environment() {
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) out.emplace_back(*entry);
  return out;
}

}  // namespace velomir::shell::chromium
