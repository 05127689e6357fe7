#include "tests/e2e/web_app_server.hpp"

#include <httplib.h>

namespace velomir::e2e {

std::string test_page(const std::string& body_html) {
  return std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>test</title>") +
         "<style>body{margin:0;font:16px sans-serif}</style><script>" + kPageHelpers + kPageOnScreen +
         "</script></head><body>" + body_html + "</body></html>";
}

void serve_web_app(TestServer& server, const std::string& body_html, const std::string& config_json) {
  server.http().Get("/api/config", [config_json](const httplib::Request&, httplib::Response& response) {
    response.set_content(config_json, "application/json");
  });
  std::string page = test_page(body_html);
  server.http().Get("/app/", [page](const httplib::Request&, httplib::Response& response) {
    response.set_content(page, "text/html");
  });
  server.start();
}

std::optional<nlohmann::json> find_report(const TestServer& server, const std::string& key,
                                          std::chrono::milliseconds timeout) {
  std::optional<nlohmann::json> found;
  eventually([&] {
    for (const auto& text : server.reports()) {
      nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
      if (report.is_object() && report.contains(key)) found = report;
    }
    return found.has_value();
  }, timeout);
  return found;
}

}  // namespace velomir::e2e
