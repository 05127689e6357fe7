// The window navigated to a page of a real server on 127.0.0.1.
#include <httplib.h>

#include "shell/chromium/e2e/chromium_e2e_fixture.hpp"
#include "shell/chromium/e2e/loopback_server.hpp"
#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium::e2e {
namespace {

using NavigationE2eTest = ChromiumE2eTest;

TEST_F(NavigationE2eTest, PageOfALocalServerIsAskedForAndShown) {
  // Runs on the server's thread, so it only wakes the loop, which then checks its condition on the
  // test's own thread. Declared before chromium, the server also outlives the browser that loads
  // from it.
  LoopbackServer server([this] { loop_.wake(); });
  // The route is added before start(), so no request can be served without it.
  server.http().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<!DOCTYPE html><title>Hello</title><p id=greeting>served on the loopback</p>", "text/html");
  });
  ASSERT_TRUE(server.start());

  auto chromium = launch(test_settings(profile()));
  ASSERT_NE(chromium, nullptr);
  auto session = chromium->attach_to_page();
  ASSERT_TRUE(session.ok()) << session.error().message << "\n" << chromium->output();

  const std::string url = server.origin() + "/hello";
  auto navigated = chromium->call("Page.navigate", {{"url", url}}, session.value());
  ASSERT_TRUE(navigated.ok()) << navigated.error().message;
  EXPECT_FALSE(navigated.value().contains("errorText")) << navigated.value().dump();
  // No protocol message announces this; the server's wake() is what makes the loop look again.
  ASSERT_TRUE(loop_.run_until([&] { return server.was_asked("/hello"); })) << chromium->output();
  // The request being logged does not mean the page is there yet: the log is written before the
  // route answers.
  ASSERT_TRUE(wait_for_document(*chromium, session.value(), url));

  auto shown = evaluate(*chromium, session.value(), "document.getElementById('greeting').textContent");
  ASSERT_TRUE(shown.ok()) << shown.error().message;
  EXPECT_EQ(shown.value(), "served on the loopback");
}

}  // namespace
}  // namespace velomir::shell::chromium::e2e
