#include "demo/demo_server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "demo/embedded_files.hpp"

namespace velomir::demo {
namespace {

std::string embedded(std::string_view name) {
  for (const EmbeddedFile& file : embedded_files()) {
    if (file.name == name) return std::string(file.bytes);
  }
  return {};
}

TEST(DemoWebApp, UsesEveryCommandThroughTheBridge) {
  const std::string script = embedded("app.js");
  for (const char* expected :
       {"window.__VELOMIR__", "invoke(command, args)", "'enable_notifications'", "'notify'",
        "title:", "body:", "'print_page'", "window.open("}) {
    EXPECT_NE(script.find(expected), std::string::npos) << expected;
  }
}

TEST(DemoWebApp, OffersEveryKindOfLink) {
  const std::string page = embedded("index.html");
  for (const char* expected :
       {"Meldingen aanzetten", ">Melden<", ">Afdrukken<", "href=\"second.html\"", "id=\"link-issuer\"",
        "href=\"https://example.org/\"", "target=\"_blank\"", "id=\"link-window-open\"",
        "href=\"mailto:", "href=\"tel:", "href=\"ftp:", "href=\"file:", "app.js", "app.css"}) {
    EXPECT_NE(page.find(expected), std::string::npos) << expected;
  }
  EXPECT_FALSE(embedded("second.html").empty());
  EXPECT_FALSE(embedded("app.css").empty());
}

TEST(DemoServer, ConfigJson) {
  DemoOptions options;
  EXPECT_EQ(config_json(options), R"({"oidc":{"issuer":"https://login.velomir.test"}})");
  options.issuer = "https://a.test/\"quoted\"";
  EXPECT_EQ(nlohmann::json::parse(config_json(options))["oidc"]["issuer"], options.issuer);
  options.issuer.clear();
  EXPECT_EQ(config_json(options), "{}");
}

TEST(DemoServer, ListeningLine) {
  EXPECT_EQ(listening_line("127.0.0.1", 8080), "listening on http://127.0.0.1:8080");
  EXPECT_EQ(listening_line("::1", 80), "listening on http://[::1]:80");
}

// The real binary, as scripts use it: read the port from the first line of standard
// output, talk to it, read the request log from standard error.
class DemoServerProcess : public testing::Test {
 protected:
  void start(std::vector<std::string> arguments) {
    ASSERT_EQ(pipe(stdout_pipe_), 0);
    ASSERT_EQ(pipe(stderr_pipe_), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdout_pipe_[1], 1);
    posix_spawn_file_actions_adddup2(&actions, stderr_pipe_[1], 2);
    posix_spawn_file_actions_addclose(&actions, stdout_pipe_[0]);
    posix_spawn_file_actions_addclose(&actions, stderr_pipe_[0]);
    arguments.insert(arguments.begin(), VELOMIR_DEMO_SERVER_BINARY);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(stdout_pipe_[1]);
    close(stderr_pipe_[1]);

    std::string line;
    char c = 0;
    while (read(stdout_pipe_[0], &c, 1) == 1 && c != '\n') line += c;
    const std::string prefix = "listening on http://127.0.0.1:";
    ASSERT_EQ(line.substr(0, prefix.size()), prefix) << line;
    port_ = std::stoi(line.substr(prefix.size()));
  }

  // The server logs a request after answering it, so wait for the line itself. The
  // poll limit only keeps a broken server from hanging the test.
  std::string read_log_until(const std::string& line) {
    char buffer[4096];
    while (log_.find(line) == std::string::npos) {
      pollfd readable{stderr_pipe_[0], POLLIN, 0};
      if (poll(&readable, 1, 10'000) != 1) break;
      const ssize_t n = read(stderr_pipe_[0], buffer, sizeof buffer);
      if (n <= 0) break;
      log_.append(buffer, static_cast<std::size_t>(n));
    }
    return log_;
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    close(stdout_pipe_[0]);
    close(stderr_pipe_[0]);
  }

  pid_t pid_ = -1;
  int stdout_pipe_[2] = {-1, -1};
  int stderr_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::string log_;
};

TEST_F(DemoServerProcess, ServesConfigAndWebAppAndLogsRequests) {
  start({"--port", "0", "--issuer", "https://login.club.test/realms/velomir"});
  httplib::Client client("127.0.0.1", port_);

  auto config = client.Get("/api/config");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->status, 200);
  EXPECT_EQ(config->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(nlohmann::json::parse(config->body)["oidc"]["issuer"],
            "https://login.club.test/realms/velomir");

  auto index = client.Get("/app/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_EQ(index->body, embedded("index.html"));
  EXPECT_EQ(index->get_header_value("Content-Type"), "text/html; charset=utf-8");

  auto script = client.Get("/app/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->body, embedded("app.js"));
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");

  auto second = client.Get("/app/second.html");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 200);

  auto root = client.Get("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->status, 302);
  EXPECT_EQ(root->get_header_value("Location"), "/app/");

  auto missing = client.Get("/app/missing.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  // The server's threads write their lines in no fixed order: wait for each.
  for (const char* line : {"GET /api/config 200\n", "GET /app/ 200\n", "GET /app/missing.js 404\n"}) {
    const std::string log = read_log_until(line);
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }
}

TEST_F(DemoServerProcess, ConfigStatusAndNoIssuer) {
  start({"--issuer", "", "--config-status", "500"});
  httplib::Client client("127.0.0.1", port_);
  auto config = client.Get("/api/config");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->status, 500);
  EXPECT_EQ(config->body, "{}");
}

TEST(DemoServerBinary, RejectsBadArguments) {
  const std::string command = std::string(VELOMIR_DEMO_SERVER_BINARY) + " --port x 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace velomir::demo
