// What a window of the Chromium backend does for the shared WebviewWindow.
#include "shell/chromium/chromium_window.hpp"

#include "shell/builtin.hpp"
#include "shell/chromium/builtin_pages.hpp"
#include "shell/chromium/chromium_app.hpp"

namespace velomir::shell::chromium {

std::shared_ptr<ChromiumApp> ChromiumWindow::chromium_app() const {
  return std::static_pointer_cast<ChromiumApp>(app.lock());
}

void ChromiumWindow::send(std::string method, nlohmann::json params, DevToolsConnection::Reply reply) {
  send_to(page.session, std::move(method), std::move(params), std::move(reply));
}

void ChromiumWindow::send_to(const SessionId& session, std::string method, nlohmann::json params,
                             DevToolsConnection::Reply reply) {
  if (!reply) reply = [](Result<nlohmann::json>) {};
  if (!devtools || closed) return reply(fail("the window has no page"));
  devtools->send(session, std::move(method), std::move(params), std::move(reply));
}

void ChromiumWindow::subscribe(std::string method, EventHandler handler) {
  subscribe_to(page, std::move(method), std::move(handler));
}

void ChromiumWindow::subscribe_to(ScriptTarget& target, std::string method, EventHandler handler) {
  if (!devtools) return;
  target.subscriptions.push_back(devtools->subscribe(target.session, std::move(method), std::move(handler)));
}

void ChromiumWindow::navigate(const std::string& address) {
  Result<url::Url> target = url::parse(address);
  // Only the app's own navigation may take the window to a built-in page.
  if (target && is_builtin_origin(*target, kBuiltinPagesOrigin)) app_builtin_request = address;
  send("Page.navigate", {{"url", address}});
}

void ChromiumWindow::go_to(const std::string& address) {
  if (!ready) {
    waiting_address = address;
    return;
  }
  navigate(address);
}

void ChromiumWindow::run_script(const std::string& script) {
  // The page's own world of its top document, as the app's scripts expect.
  send("Runtime.evaluate", {{"expression", script}, {"silent", true}});
}

}  // namespace velomir::shell::chromium
