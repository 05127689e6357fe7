#include "app/test_support/forwarding_proxy.hpp"

#include <unistd.h>

#include <sstream>

namespace velomir::test_support {

namespace {

constexpr std::string_view kBadGateway = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kBadRequest = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

struct Authority {
  std::string host;
  int port = 0;
};

// "host:port", "[::1]:port", or a host alone with the default port.
Authority parse_authority(const std::string& text, int default_port) {
  Authority out{text, default_port};
  const std::size_t colon = text.rfind(':');
  const std::size_t bracket = text.rfind(']');
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    out.host = text.substr(0, colon);
    out.port = std::atoi(text.c_str() + colon + 1);
  }
  if (out.host.size() >= 2 && out.host.front() == '[') out.host = out.host.substr(1, out.host.size() - 2);
  return out;
}

bool hop_by_hop(const std::string& header_line) {
  std::string name = header_line.substr(0, header_line.find(':'));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "connection" || name == "proxy-connection" || name == "keep-alive";
}

}  // namespace

ForwardingProxy::ForwardingProxy(Hosts hosts)
    : hosts_(std::move(hosts)), listener_([this](int client) { serve(client); }) {}

std::string ForwardingProxy::address() const { return "http://127.0.0.1:" + std::to_string(port()); }

void ForwardingProxy::serve(int client) {
  std::string rest;
  const std::string head = tcp::read_head(client, listener_, rest);
  if (head.empty()) return;
  std::istringstream lines(head);
  std::string method, target, version;
  lines >> method >> target >> version;
  std::string line;
  std::getline(lines, line);  // the end of the request line
  if (method.empty() || target.empty() || version.empty()) {
    tcp::send_all(client, kBadRequest);
    return;
  }
  listener_.note(method + " " + target);

  const bool tunnel = method == "CONNECT";
  std::string path = "/";
  Authority authority;
  if (tunnel) {
    authority = parse_authority(target, 443);
  } else if (target.rfind("http://", 0) == 0) {
    const std::size_t slash = target.find('/', 7);
    authority = parse_authority(target.substr(7, slash == std::string::npos ? std::string::npos : slash - 7), 80);
    if (slash != std::string::npos) path = target.substr(slash);
  } else {
    tcp::send_all(client, kBadRequest);
    return;
  }
  auto mapped = hosts_.find(authority.host);
  const int upstream = tcp::connect_to(mapped == hosts_.end() ? authority.host : mapped->second, authority.port);
  if (upstream < 0) {
    tcp::send_all(client, kBadGateway);
    return;
  }
  bool sent = false;
  if (tunnel) {
    sent = tcp::send_all(client, "HTTP/1.1 200 Connection established\r\n\r\n") && tcp::send_all(upstream, rest);
  } else {
    // In origin form, one request per connection: the server closes after its answer,
    // and so does the proxy.
    std::string forwarded = method + " " + path + " " + version + "\r\n";
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) break;
      if (!hop_by_hop(line)) forwarded += line + "\r\n";
    }
    forwarded += "Connection: close\r\n\r\n";
    sent = tcp::send_all(upstream, forwarded) && tcp::send_all(upstream, rest);
  }
  if (sent) tcp::pipe_both_ways(client, upstream, listener_);
  ::close(upstream);
}

CountingRelay::CountingRelay(int target_port)
    : target_port_(target_port), listener_([this](int client) {
        listener_.note("connection");
        const int upstream = tcp::connect_to("127.0.0.1", target_port_);
        if (upstream < 0) return;
        tcp::pipe_both_ways(client, upstream, listener_);
        ::close(upstream);
      }) {}

}  // namespace velomir::test_support
