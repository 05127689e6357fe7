#include "bench/demo_server_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

namespace velomir::bench {

namespace {

constexpr std::string_view kListening = "listening on ";

// Reads one line from a pipe; false at its end.
bool read_line(int fd, std::string& line) {
  line.clear();
  char c = 0;
  for (;;) {
    ssize_t n = read(fd, &c, 1);
    if (n <= 0) return !line.empty();
    if (c == '\n') return true;
    line.push_back(c);
  }
}

}  // namespace

std::unique_ptr<DemoServerProcess> DemoServerProcess::start(const std::string& binary, ArrivalLog& arrivals) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return nullptr;
  if (pipe2(err, O_CLOEXEC) != 0) return nullptr;
  pid_t pid = fork();
  if (pid < 0) return nullptr;
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    execl(binary.c_str(), binary.c_str(), "--host", "127.0.0.1", "--port", "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);

  std::unique_ptr<DemoServerProcess> server(new DemoServerProcess());
  server->pid_ = pid;
  server->log_fd_ = err[0];
  std::string line;
  bool listening = read_line(out[0], line) && line.rfind(kListening, 0) == 0;
  close(out[0]);
  if (!listening) return nullptr;  // the destructor ends the child
  server->origin_ = line.substr(kListening.size());

  // One line per answered request: "METHOD TARGET STATUS".
  server->reader_ = std::thread([fd = err[0], &arrivals] {
    std::string log_line;
    while (read_line(fd, log_line)) {
      std::istringstream fields(log_line);
      std::string method, target;
      if (fields >> method >> target) arrivals.note(target.substr(0, target.find('?')));
    }
  });
  return server;
}

DemoServerProcess::~DemoServerProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (reader_.joinable()) reader_.join();  // the pipe ends with the process
  if (log_fd_ >= 0) close(log_fd_);
}

}  // namespace velomir::bench
