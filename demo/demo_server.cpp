#include "demo/demo_server.hpp"

#include <nlohmann/json.hpp>

#include <string>

#include "demo/embedded_files.hpp"

namespace velomir::demo {
namespace {

constexpr const char* kIndexFile = "index.html";

std::string content_type(std::string_view name) {
  auto ends_with = [&](std::string_view suffix) {
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
  };
  if (ends_with(".html")) return "text/html; charset=utf-8";
  if (ends_with(".js")) return "text/javascript; charset=utf-8";
  if (ends_with(".css")) return "text/css; charset=utf-8";
  if (ends_with(".svg")) return "image/svg+xml";
  if (ends_with(".png")) return "image/png";
  return "application/octet-stream";
}

const EmbeddedFile* find_file(std::string_view name) {
  for (const EmbeddedFile& file : embedded_files()) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

void serve_file(std::string_view name, httplib::Response& response) {
  const EmbeddedFile* file = find_file(name);
  if (file == nullptr) {
    response.status = 404;
    response.set_content("not found\n", "text/plain; charset=utf-8");
    return;
  }
  // The demo's files change with every rebuild; a stale copy would only confuse.
  response.set_header("Cache-Control", "no-cache");
  response.set_content(std::string(file->bytes), content_type(name).c_str());
}

}  // namespace

std::string config_json(const DemoOptions& options) {
  nlohmann::json config = nlohmann::json::object();
  if (!options.issuer.empty()) config["oidc"]["issuer"] = options.issuer;
  return config.dump();
}

void add_demo_routes(httplib::Server& server, const DemoOptions& options) {
  const std::string config = config_json(options);
  const int config_status = options.config_status;
  server.Get("/api/config", [config, config_status](const httplib::Request&,
                                                    httplib::Response& response) {
    response.status = config_status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(config, "application/json");
  });
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/app/");
  });
  server.Get("/app", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/app/");
  });
  server.Get("/app/", [](const httplib::Request&, httplib::Response& response) {
    serve_file(kIndexFile, response);
  });
  server.Get(R"(/app/([^/]+))", [](const httplib::Request& request, httplib::Response& response) {
    serve_file(request.matches[1].str(), response);
  });
}

std::string listening_line(std::string_view host, int port) {
  const bool ipv6 = host.find(':') != std::string_view::npos;
  std::string line = "listening on http://";
  line += ipv6 ? "[" + std::string(host) + "]" : std::string(host);
  line += ":" + std::to_string(port);
  return line;
}

std::string request_log_line(const httplib::Request& request, const httplib::Response& response) {
  std::string target = request.path;
  if (!request.params.empty()) {
    std::string separator = "?";
    for (const auto& [name, value] : request.params) {
      target += separator + name + "=" + value;
      separator = "&";
    }
  }
  return request.method + " " + target + " " + std::to_string(response.status);
}

}  // namespace velomir::demo
