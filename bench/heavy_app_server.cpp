#include "bench/heavy_app_server.hpp"

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "bench/heavy_app_pages.hpp"

namespace velomir::bench {

namespace {

constexpr int kAnimationMeasureMs = 5000;

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string content_type(const std::string& path) {
  static const std::map<std::string, std::string> types{
      {"html", "text/html"},         {"js", "text/javascript"},   {"mjs", "text/javascript"},
      {"css", "text/css"},           {"json", "application/json"}, {"svg", "image/svg+xml"},
      {"png", "image/png"},          {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},          {"webp", "image/webp"},       {"ico", "image/x-icon"},
      {"woff", "font/woff"},         {"woff2", "font/woff2"},      {"ttf", "font/ttf"},
      {"wasm", "application/wasm"},  {"txt", "text/plain"},        {"map", "application/json"},
      {"csv", "text/csv"},           {"xml", "application/xml"}};
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "application/octet-stream";
  auto found = types.find(path.substr(dot + 1));
  return found == types.end() ? "application/octet-stream" : found->second;
}

// Only plain paths inside the folder: no way up and out of it.
bool is_inside(const std::string& relative) {
  std::stringstream parts(relative);
  for (std::string part; std::getline(parts, part, '/');) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

HeavyAppServer::HeavyAppServer(std::string speedometer_folder, std::string speedometer_query)
    : folder_(std::move(speedometer_folder)), query_(std::move(speedometer_query)),
      http_(std::make_unique<httplib::Server>()) {
  // Speedometer opens many files at once and /bench/go holds one request open.
  http_->new_task_queue = [] { return new httplib::ThreadPool(32); };
  route();
  int port = http_->bind_to_any_port("127.0.0.1");
  origin_ = "http://127.0.0.1:" + std::to_string(port);
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  for (int i = 0; i < 1000 && !http_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

HeavyAppServer::~HeavyAppServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  http_->stop();
  if (thread_.joinable()) thread_.join();
}

void HeavyAppServer::serve(ServedApp app) {
  std::lock_guard lock(mutex_);
  app_ = app;
  gate_open_ = false;
  reports_.clear();
}

void HeavyAppServer::go() {
  {
    std::lock_guard lock(mutex_);
    gate_open_ = true;
  }
  changed_.notify_all();
}

std::optional<PageReport> HeavyAppServer::wait_for_report(const std::string& kind, Clock::time_point deadline) {
  return wait_for_report([&](const nlohmann::json& body) { return body.value("kind", "") == kind; }, deadline);
}

std::optional<PageReport> HeavyAppServer::wait_for_report(const std::function<bool(const nlohmann::json&)>& wanted,
                                                          Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  std::optional<PageReport> found;
  changed_.wait_until(lock, deadline, [&] {
    for (const auto& report : reports_) {
      if (wanted(report.body)) {
        found = report;
        return true;
      }
    }
    return stopping_;
  });
  return found;
}

void HeavyAppServer::route() {
  // Any answer with a JSON object will do: VeloMir then opens /app/.
  http_->Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  http_->Post("/bench/report", [this](const httplib::Request& request, httplib::Response& response) {
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_object()) {
      std::lock_guard lock(mutex_);
      reports_.push_back({std::move(body), Clock::now()});
    }
    changed_.notify_all();
    response.status = 204;
  });
  http_->Get("/bench/go", [this](const httplib::Request&, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::minutes(10), [this] { return gate_open_ || stopping_; });
    response.set_header("Cache-Control", "no-store");
    response.set_content("go", "text/plain");
  });
  http_->Get(R"(/app/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
    std::string relative = request.matches[1];
    ServedApp app;
    {
      std::lock_guard lock(mutex_);
      app = app_;
    }
    // Every contender loads everything afresh each time: no cache to favour anyone.
    response.set_header("Cache-Control", "no-store");
    if (relative.empty() || relative == "index.html") {
      if (app == ServedApp::animation) {
        response.set_content(animation_page(kAnimationMeasureMs), "text/html");
        return;
      }
      if (auto index = read_file(folder_ + "/index.html")) {
        response.set_content(inject_into_index(*index, query_), "text/html");
        return;
      }
    } else if (is_inside(relative)) {
      // A folder's address means its index page (Speedometer's suites use both forms).
      if (std::filesystem::is_directory(folder_ + "/" + relative)) relative += "/index.html";
      if (auto body = read_file(folder_ + "/" + relative)) {
        response.set_content(*body, content_type(relative).c_str());
        return;
      }
    }
    // A file Speedometer can't get stalls its run: say which.
    std::cerr << "heavy-app server: 404 for /app/" << relative << "\n";
    response.status = 404;
  });
}

}  // namespace velomir::bench
