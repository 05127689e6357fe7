// Pages of a private origin that no network request can reach, served by the controller
// through Fetch interception: nothing behind the origin, the page still shows them.
#include <glib.h>

#include "shell/chromium/e2e/chromium_e2e_fixture.hpp"
#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium::e2e {
namespace {

using FetchE2eTest = ChromiumE2eTest;

// The .invalid top-level domain is reserved and never resolves, so a page shown from this origin
// can only have come from the handler below.
constexpr const char* kPrivateOrigin = "https://velomir.invalid";

// GLib allocates the encoded text, so it is copied into a string and then released with g_free().
std::string base64(const std::string& bytes) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(encoded);
  g_free(encoded);
  return out;
}

struct PausedRequest {
  std::string url;
  std::string resource_type;
};

TEST_F(FetchE2eTest, RequestsOfThePrivateOriginAreFulfilledByTheController) {
  auto chromium = launch(test_settings(profile()));
  ASSERT_NE(chromium, nullptr);
  auto session = chromium->attach_to_page();
  ASSERT_TRUE(session.ok()) << session.error().message << "\n" << chromium->output();

  // The script stands after the paragraph, so the element exists when the text is added.
  // '/data.json' resolves against the private origin and is paused as well. dataShown settles with
  // the word only after the text has changed from "built-in page" to "built-in page + fulfilled".
  const std::string page =
      "<!DOCTYPE html><title>Built in</title><p id=text>built-in page</p>"
      "<script>window.dataShown = fetch('/data.json').then(r => r.json())"
      ".then(d => { document.getElementById('text').textContent += ' + ' + d.word; return d.word; });</script>";
  std::vector<PausedRequest> paused;
  DevToolsConnection& connection = chromium->connection();
  const SessionId page_session = session.value();
  // A paused request waits for the answer, so it is given from the event's handler.
  Subscription fulfil = connection.subscribe(page_session, "Fetch.requestPaused", [&](const nlohmann::json& params) {
    const nlohmann::json& request = object_field(params, "request");
    const std::string asked = string_field(request, "url");
    paused.push_back({asked, string_field(params, "resourceType")});
    const bool is_page = asked == std::string(kPrivateOrigin) + "/index.html";
    const bool is_data = asked == std::string(kPrivateOrigin) + "/data.json";
    // Anything else (the window's favicon) is not there.
    const std::string body = is_page ? page : is_data ? R"({"word":"fulfilled"})" : "";
    // Goes out on the session that paused the request, since the request id belongs there. The
    // protocol wants the body as base64 and the headers as a list of name and value objects, hence
    // the extra braces. The 404 is sent too, because the pattern pauses every request of the
    // origin.
    connection.send(page_session, "Fetch.fulfillRequest",
                    {{"requestId", string_field(params, "requestId")},
                     {"responseCode", is_page || is_data ? 200 : 404},
                     {"responseHeaders",
                      {{{"name", "Content-Type"}, {"value", is_data ? "application/json" : "text/html"}}}},
                     {"body", base64(body)}},
                    [](Result<nlohmann::json>) {});
  });
  // Enabled after the handler is subscribed and before the navigation; otherwise the first request
  // would pause with nobody to answer it, or go out to a host that does not exist. The "Request"
  // stage pauses it before anything is sent.
  auto enabled = chromium->call(
      "Fetch.enable", {{"patterns", {{{"urlPattern", std::string(kPrivateOrigin) + "/*"}, {"requestStage", "Request"}}}}},
      page_session);
  ASSERT_TRUE(enabled.ok()) << enabled.error().message;

  const std::string url = std::string(kPrivateOrigin) + "/index.html";
  auto navigated = chromium->call("Page.navigate", {{"url", url}}, page_session);
  ASSERT_TRUE(navigated.ok()) << navigated.error().message;
  // Page.navigate can succeed as a command while the load fails; the failure is then in errorText.
  EXPECT_FALSE(navigated.value().contains("errorText")) << navigated.value().dump();
  ASSERT_TRUE(wait_for_document(*chromium, page_session, url));

  // Waiting for this promise first means the text read next already has the fetched word in it.
  auto word = evaluate(*chromium, page_session, "window.dataShown");
  ASSERT_TRUE(word.ok()) << word.error().message;
  EXPECT_EQ(word.value(), "fulfilled");
  auto shown = evaluate(*chromium, page_session, "location.origin + ' ' + document.getElementById('text').textContent");
  ASSERT_TRUE(shown.ok()) << shown.error().message;
  EXPECT_EQ(shown.value(), std::string(kPrivateOrigin) + " built-in page + fulfilled");

  std::vector<std::string> asked;
  for (const PausedRequest& request : paused) asked.push_back(request.resource_type + " " + request.url);
  // Guards the two indexes below. It is a minimum, not an exact count, because Chromium may also
  // ask for a favicon.
  ASSERT_GE(paused.size(), 2u);
  // The document has to come first, as the script that fetches the data is part of it.
  EXPECT_EQ(asked[0], "Document " + url);
  // Chromium names a fetch() request "XHR" here.
  EXPECT_EQ(asked[1], "XHR " + std::string(kPrivateOrigin) + "/data.json");
}

}  // namespace
}  // namespace velomir::shell::chromium::e2e
