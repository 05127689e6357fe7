// connect as the start page calls it, against a real server on 127.0.0.1, with the app
// on the in-memory shell: what it leaves in Allowed, the permission registry and the
// window "main".
#include <gtest/gtest.h>

#include "app/allowed.hpp"
#include "app/connect.hpp"
#include "app/server_probe.hpp"
#include "app/test_support/app_on_fake_shell.hpp"
#include "app/test_support/forwarding_proxy.hpp"
#include "app/test_support/local_http_server.hpp"
#include "app/test_support/self_signed_certificate.hpp"
#include "shell/acl/registry.hpp"

namespace velomir::app {
namespace {

using shell::Json;
using shell::fake::PendingAnswer;
using shell::fake::RunningApp;
using test_support::LocalHttpServer;

constexpr const char* kIssuer = "https://login.velomir.test/realms/club";
constexpr const char* kIssuerOrigin = "https://login.velomir.test";

// Sets an environment variable for its lifetime and removes it afterwards.
class VariableForTheTest {
 public:
  VariableForTheTest(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
  ~VariableForTheTest() { unsetenv(name_); }
  VariableForTheTest(const VariableForTheTest&) = delete;
  VariableForTheTest& operator=(const VariableForTheTest&) = delete;

 private:
  const char* name_;
};

class ConnectOnTheShell : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(running_) << running_.error().message;
    main_ = running_->window("main");
    ASSERT_TRUE(main_);
    server_.routes().Get("/api/config", [this](const httplib::Request&, httplib::Response& response) {
      response.status = status_;
      response.set_content(Json{{"oidc", {{"issuer", kIssuer}}}}.dump(), "application/json");
    });
    server_.start();
  }

  PendingAnswer::Value connect_from_start_page() {
    return running_->call("main", test_support::kStartPageOrigin, "connect").wait();
  }

  Allowed::Origins admitted() {
    return running_->handle().state<Allowed>().with_origins([](const Allowed::Origins& o) { return o; }).value();
  }

  bool server_page_may(const std::string& command) {
    return running_->handle().context().permissions->check(command, "main", "main", server_.origin()).ok();
  }

  Result<RunningApp> running_ = test_support::start_app_on_fake_shell();
  std::shared_ptr<shell::fake::Window> main_;
  LocalHttpServer server_;
  int status_ = 200;
};

TEST_F(ConnectOnTheShell, SendsMainToTheWebAppItAdmitted) {
  test_support::ServerVariable variable(server_.origin() + "//");
  PendingAnswer::Value answer = connect_from_start_page();
  ASSERT_TRUE(answer.resolved) << answer.value;
  EXPECT_EQ(answer.value, Json(nullptr));

  EXPECT_EQ(admitted(), (Allowed::Origins{server_.origin(), kIssuerOrigin}));
  for (const char* command : {"enable_notifications", "notify", "print_page"}) {
    EXPECT_TRUE(server_page_may(command)) << command;
  }
  EXPECT_FALSE(server_page_may("connect"));

  // The navigation waits on the UI thread; the guard admits it, since the origins were
  // recorded first.
  EXPECT_EQ(main_->address, "velomir://localhost/index.html");
  running_->run_ui_work();
  ASSERT_FALSE(main_->navigations.empty());
  EXPECT_EQ(main_->navigations.back().address, server_.origin() + "/app/");
  EXPECT_TRUE(main_->navigations.back().admitted);
  EXPECT_EQ(main_->address, server_.origin() + "/app/");
  EXPECT_TRUE(main_->load(std::string(kIssuerOrigin) + "/realms/club/login"));
  EXPECT_TRUE(running_->urls_requested().empty());
}

TEST_F(ConnectOnTheShell, UnreachableServerChangesNothing) {
  status_ = 503;
  test_support::ServerVariable variable(server_.origin());
  PendingAnswer::Value answer = connect_from_start_page();
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, Json("offline"));
  EXPECT_TRUE(admitted().empty());
  EXPECT_FALSE(server_page_may("notify"));
  EXPECT_EQ(running_->run_ui_work(), 0u);
}

// The shell's proxy lookup (the in-memory shell's reads http_proxy) decides the probe's
// way out: here the only one, since the server's name resolves nowhere but at the proxy.
TEST_F(ConnectOnTheShell, ProbesThroughTheProxyTheShellNames) {
  test_support::ForwardingProxy proxy(test_support::ForwardingProxy::Hosts{{"velomir-server.test", "127.0.0.1"}});
  VariableForTheTest http_proxy("http_proxy", proxy.address());
  const std::string server = "http://velomir-server.test:" + std::to_string(server_.port());
  test_support::ServerVariable variable(server);
  PendingAnswer::Value answer = connect_from_start_page();
  ASSERT_TRUE(answer.resolved) << answer.value;
  EXPECT_EQ(proxy.log().log(), std::vector<std::string>{"GET " + server + "/api/config"});
  EXPECT_EQ(admitted(), (Allowed::Origins{server, kIssuerOrigin}));
}

// Not "offline": the start page tells a certificate problem from an outage by this text.
TEST_F(ConnectOnTheShell, AnUntrustedCertificateIsNoOutage) {
  auto certificate = test_support::SelfSignedCertificate::create();
  LocalHttpServer untrusted(certificate.certificate_file, certificate.key_file);
  untrusted.routes().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  untrusted.start();
  test_support::ServerVariable variable(untrusted.origin());
  PendingAnswer::Value answer = connect_from_start_page();
  certificate.remove();
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, Json(std::string(kUntrustedCertificateText)));
  EXPECT_NE(answer.value, Json("offline"));
  EXPECT_TRUE(admitted().empty());
  EXPECT_FALSE(server_page_may("notify"));
}

TEST_F(ConnectOnTheShell, NoMainWindowAfterTheOriginsWereRecorded) {
  // Another window keeps the loop running while "main" is gone.
  ASSERT_TRUE(shell::WebviewWindowBuilder(running_->handle(), "other", "index.html").build());
  main_->close();
  test_support::ServerVariable variable(server_.origin());
  // No page of "main" is left to call it: the body, as the command's task runs it.
  Result<void> result = connect_now(running_->handle());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "no window");
  EXPECT_EQ(admitted(), (Allowed::Origins{server_.origin(), kIssuerOrigin}));
}

TEST_F(ConnectOnTheShell, EndedLoopRefusesTheNavigationAfterTheOriginsWereRecorded) {
  test_support::ServerVariable variable(server_.origin());
  running_->end_loop();
  PendingAnswer::Value answer = connect_from_start_page();
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, Json("runtime error: failed to send message to the webview"));
  EXPECT_EQ(admitted(), (Allowed::Origins{server_.origin(), kIssuerOrigin}));
  EXPECT_TRUE(server_page_may("notify"));
}

}  // namespace
}  // namespace velomir::app
