// velomir-demo-server as a child process whose request log feeds an ArrivalLog: each
// log line ("GET /app/app.js 200") marks when that request was answered.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <thread>

#include "bench/arrival_log.hpp"

namespace velomir::bench {

class DemoServerProcess {
 public:
  // Starts the server on 127.0.0.1 with a port of its own; nullptr when it won't start.
  static std::unique_ptr<DemoServerProcess> start(const std::string& binary, ArrivalLog& arrivals);
  ~DemoServerProcess();
  DemoServerProcess(const DemoServerProcess&) = delete;
  DemoServerProcess& operator=(const DemoServerProcess&) = delete;

  const std::string& origin() const { return origin_; }
  // The port of origin(), which ends in ":PORT".
  int port() const { return std::stoi(origin_.substr(origin_.rfind(':') + 1)); }

 private:
  DemoServerProcess() = default;
  pid_t pid_ = -1;
  int log_fd_ = -1;
  std::string origin_;
  std::thread reader_;
};

}  // namespace velomir::bench
