/*
 * Starts helper programs through one shared spawn step and sees that each is reaped. A program
 * either runs to its end at once, giving its exit status, or is kept as an object that owns its
 * pid and ends the program when destroyed. Failures to start come back as error results, and a
 * line can be read from a descriptor the caller holds.
 */
#include "shell/chromium/e2e/child_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace velomir::shell::chromium::e2e {

namespace {

// The pointers lead into `strings`, which must outlive them unchanged; the closing null ends the
// list for exec.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& text : strings) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

Result<pid_t> spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                    const std::optional<int>& fd3) {
  std::vector<std::string> argv_strings = argv;
  std::vector<std::string> env_strings = environment;
  std::vector<char*> args = c_strings(argv_strings);
  std::vector<char*> envp = c_strings(env_strings);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (fd3) posix_spawn_file_actions_adddup2(&actions, *fd3, 3);
  // Comes after the dup2, and starts at 4 when fd 3 was given so that it survives.
  posix_spawn_file_actions_addclosefrom_np(&actions, fd3 ? 4 : 3);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so errno isn't read.
  if (spawned != 0) return fail("cannot start " + argv[0] + ": " + std::strerror(spawned));
  return pid;
}

// Exit 3 gives 3; death by SIGTERM (15) gives 143.
int decode_status(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

Result<ChildProgram> ChildProgram::start(const std::vector<std::string>& argv,
                                         const std::vector<std::string>& environment, const std::optional<int>& fd3) {
  auto pid = spawn(argv, environment, fd3);
  if (!pid) return pid.error();
  return ChildProgram(pid.value());
}

Result<int> ChildProgram::run(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  auto pid = spawn(argv, environment, std::nullopt);
  if (!pid) return pid.error();
  int raw = 0;
  while (waitpid(pid.value(), &raw, 0) < 0) {
    if (errno != EINTR) return fail("cannot wait for " + argv[0]);
  }
  return decode_status(raw);
}

// The moved-from object keeps -1, so its destructor signals nothing.
ChildProgram::ChildProgram(ChildProgram&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProgram::~ChildProgram() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

Result<std::string> read_line(int fd) {
  std::string line;
  char c;
  for (;;) {
    // One byte at a time: whatever follows the newline stays in `fd` for the next reader.
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("the program ended before it wrote a line");
    if (c == '\n') return line;
    line.push_back(c);
  }
}

}  // namespace velomir::shell::chromium::e2e
