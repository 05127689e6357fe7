// Chromium in app mode on a profile of VeloMir's own, answering over the pipe.
#include <filesystem>

#include "shell/chromium/blank_page.hpp"
#include "shell/chromium/e2e/chromium_e2e_fixture.hpp"
#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium::e2e {
namespace {

using LaunchE2eTest = ChromiumE2eTest;

TEST_F(LaunchE2eTest, AppWindowOnTheBlankPageAnswersOverThePipe) {
  const LaunchSettings settings = test_settings(profile());
  auto chromium = launch(settings);
  ASSERT_NE(chromium, nullptr);

  auto version = chromium->call("Browser.getVersion");
  ASSERT_TRUE(version.ok()) << version.error().message << "\n" << chromium->output();
  EXPECT_EQ(string_field(version.value(), "product").rfind("Chrome/", 0), 0u) << version.value().dump();

  const std::string blank = blank_page_url(settings.background, settings.title).value();
  const std::vector<nlohmann::json> shown = pages(*chromium);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(string_field(shown[0], "url"), blank);

  // One app window, of the class the desktop entry names.
  const std::vector<X11Window> windows = wait_for_windows(*chromium, 1);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].window_class, kWindowClass);

  auto session = chromium->attach_to_page();
  ASSERT_TRUE(session.ok()) << session.error().message;
  ASSERT_TRUE(wait_for_document(*chromium, session.value(), blank));
  auto sum = evaluate(*chromium, session.value(), "1+1");
  ASSERT_TRUE(sum.ok()) << sum.error().message;
  EXPECT_EQ(sum.value(), 2);
  auto page = evaluate(*chromium, session.value(),
                       "[getComputedStyle(document.documentElement).backgroundColor, document.title].join('|')");
  ASSERT_TRUE(page.ok()) << page.error().message;
  EXPECT_EQ(page.value(), "rgb(27, 43, 60)|VeloMir test");

  // Chromium made the profile, parents and all, beside where the WebKit profile lives.
  EXPECT_TRUE(std::filesystem::is_directory(profile() + "/Default")) << profile();
}

}  // namespace
}  // namespace velomir::shell::chromium::e2e
