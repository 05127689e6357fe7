// The local VeloMir server that the heavy-app benchmark points every contender at: it
// answers /api/config as a VeloMir server does (so VeloMir opens /app/ as its web app)
// and serves under /app/ either a Speedometer checkout or the animation page.
//
// Into the Speedometer index page it injects, at serving time, a small script that
// sets the run's parameters in the address before Speedometer reads them, reports
// that the page is ready, starts the run when the benchmark says go, and posts the
// final metrics back. The checkout itself is never changed.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/arrival_log.hpp"

namespace httplib {
class Server;
}

namespace velomir::bench {

enum class ServedApp { speedometer, animation };

// One report POSTed by the page to /bench/report: {"kind": ..., ...}, and when it came.
struct PageReport {
  nlohmann::json body;
  Clock::time_point at;
};

class HeavyAppServer {
 public:
  // speedometer_folder: a Speedometer 3 checkout (its index.html at the top);
  // speedometer_query: the parameters Speedometer reads from the address, e.g.
  // "?iterationCount=1&suites=TodoMVC-React".
  HeavyAppServer(std::string speedometer_folder, std::string speedometer_query);
  ~HeavyAppServer();
  HeavyAppServer(const HeavyAppServer&) = delete;
  HeavyAppServer& operator=(const HeavyAppServer&) = delete;

  const std::string& origin() const { return origin_; }
  std::string app_address() const { return origin_ + "/app/"; }

  // What /app/ serves from now on; forgets earlier reports and closes the gate.
  void serve(ServedApp app);

  // The first report since serve() that `wanted` accepts, waiting until `deadline`.
  std::optional<PageReport> wait_for_report(const std::function<bool(const nlohmann::json&)>& wanted,
                                            Clock::time_point deadline);
  std::optional<PageReport> wait_for_report(const std::string& kind, Clock::time_point deadline);

  // Opens the gate that the page's GET /bench/go waits at: the page starts its work.
  void go();

 private:
  void route();

  std::string folder_;
  std::string query_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  std::string origin_;

  std::mutex mutex_;
  std::condition_variable changed_;
  ServedApp app_ = ServedApp::speedometer;
  bool gate_open_ = false;
  bool stopping_ = false;
  std::vector<PageReport> reports_;
};

}  // namespace velomir::bench
