// UrlOpener through GIO's real default-handler lookup, in an XDG world of the test's own
// (tests/fixtures/handler/setup-xdg.sh) whose handler for http, https, mailto and tel
// writes the one argument it gets to a log.
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "shell/gtk/desktop/services_test_support.hpp"
#include "shell/gtk/desktop/url_opener.hpp"
#include "tests/fixtures/notification_server/notification_server_process.hpp"
#include "tests/fixtures/notification_server/temp_dir.hpp"

namespace velomir::shell::gtk {
namespace {

using test_fixtures::read_complete_lines;
using test_fixtures::TempDir;
using testing::run_main_context_until;

// Builds the XDG folders and sets the variables before the first GIO call of the process,
// because GIO reads them once.
class TestHandlerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    auto dir = TempDir::create("velomir-xdg");
    ASSERT_TRUE(dir.ok()) << dir.error().message;
    dir_ = std::make_unique<TempDir>(std::move(dir.value()));

    const gchar* argv[] = {VELOMIR_TEST_SETUP_XDG, dir_->path().c_str(), nullptr};
    gchar* output = nullptr;
    gint status = 0;
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &output,
                             nullptr, &status, &error))
        << error->message;
    const std::string lines = output;
    g_free(output);
    ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "setup-xdg.sh failed";

    // NAME=value, one a line.
    std::string::size_type start = 0;
    for (auto end = lines.find('\n'); end != std::string::npos; end = lines.find('\n', start)) {
      const std::string line = lines.substr(start, end - start);
      start = end + 1;
      const auto equals = line.find('=');
      ASSERT_NE(equals, std::string::npos) << line;
      g_setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), TRUE);
    }
    ASSERT_NE(g_getenv("VELOMIR_TEST_HANDLER_LOG"), nullptr);
    // A desktop-specific mimeapps.list of the machine must not get a say.
    g_unsetenv("XDG_CURRENT_DESKTOP");
  }

 private:
  std::unique_ptr<TempDir> dir_;
};

std::vector<std::string> handler_log() { return read_complete_lines(g_getenv("VELOMIR_TEST_HANDLER_LOG")); }

bool wait_for_handler_lines(std::size_t count) {
  return run_main_context_until([count] { return handler_log().size() >= count; });
}

// Each URL must arrive as the handler's single argument, byte for byte. The characters
// are ones a shell would split on, expand or execute, so any shell on the way shows up as
// a changed URL, extra arguments (the handler then refuses) or nothing at all.
TEST(UrlOpenerWithTestHandler, EachUrlReachesTheHandlerAsOneArgument) {
  const std::vector<std::string> urls = {
      "http://example.com/",
      "https://example.com/a%20b?q='single'&r=\"double\";echo%20hi#top",
      "https://example.com/$(touch%20/tmp/velomir-pwned)/`id`/$HOME/*?a=1|b=2&c=<3>",
      "https://example.com/raw space and\ttab;ls -la & id",
      "http://[::1]:8080/back\\slash/%25u%20%f?x=%U",
      "mailto:jan@example.com?subject=Hoi%20daar;cc=piet@example.com&body='x'%0A\"y\"",
      "tel:+31-20-555-0100;ext=12",
      "tel:+31 (20) 555 0100",
  };
  UrlOpener opener;
  const std::size_t before = handler_log().size();
  for (std::size_t i = 0; i < urls.size(); ++i) {
    SCOPED_TRACE(urls[i]);
    // One at a time, so the log's order is the order of the table.
    ASSERT_TRUE(opener.open_url(urls[i]).ok());
    ASSERT_TRUE(wait_for_handler_lines(before + i + 1)) << "the handler never logged the URL";
    EXPECT_EQ(handler_log().at(before + i), urls[i]);
  }
}

TEST(UrlOpenerWithTestHandler, SchemeWithoutHandlerIsAnErrorAndOpensNothing) {
  UrlOpener opener;
  const std::size_t before = handler_log().size();

  const Result<void> opened = opener.open_url("velomir-nohandler:x");
  ASSERT_FALSE(opened.ok());
  EXPECT_NE(opened.error().message.find("velomir-nohandler"), std::string::npos) << opened.error().message;

  // Had the failed URL reached the handler after all, it would come before this one.
  ASSERT_TRUE(opener.open_url("https://example.com/next").ok());
  ASSERT_TRUE(wait_for_handler_lines(before + 1));
  const std::vector<std::string> log = handler_log();
  EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()),
            (std::vector<std::string>{"https://example.com/next"}));
}

TEST(UrlOpenerWithTestHandler, TextWithoutSchemeIsAnError) {
  UrlOpener opener;
  for (const std::string text : {"", "example.com/path", "://no-scheme"}) {
    SCOPED_TRACE(text);
    const Result<void> opened = opener.open_url(text);
    ASSERT_FALSE(opened.ok());
    EXPECT_FALSE(opened.error().message.empty());
  }
}

}  // namespace
}  // namespace velomir::shell::gtk

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new velomir::shell::gtk::TestHandlerEnvironment);
  return RUN_ALL_TESTS();
}
