/*
 * Runs blank_page_url over a table of colours and titles, each with the document it must give or
 * none for a refusal. A good URL must start with the exact prefix, hold only unreserved characters
 * and escapes after it, and decode back to the expected page, so the percent-encoding and the HTML
 * escaping are both checked.
 */
#include "shell/chromium/blank_page.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velomir::shell::chromium {
namespace {

std::string percent_decoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two characters after the '%'; a shorter tail is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      // With the loop's own step this passes all three characters of an escape such as %3C.
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

constexpr std::string_view kPrefix = "data:text/html;charset=utf-8,";

struct PageCase {
  const char* background;
  const char* title;
  const char* page;  // the decoded document, or nullptr for an error
};

class BlankPageTest : public testing::TestWithParam<PageCase> {};

TEST_P(BlankPageTest, EncodesThePageOrRefusesTheColour) {
  const PageCase& c = GetParam();
  auto url = blank_page_url(c.background, c.title);
  if (!c.page) {
    ASSERT_FALSE(url.ok());
    EXPECT_NE(url.error().message.find("background"), std::string::npos);
    return;
  }
  ASSERT_TRUE(url.ok()) << url.error().message;
  // Searching backwards from position 0 can match only at the very start.
  ASSERT_EQ(url->rfind(kPrefix, 0), 0u) << *url;
  const std::string data = url->substr(kPrefix.size());
  // Only unreserved characters stay as they are: '#' would start a fragment.
  EXPECT_EQ(data.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
            std::string::npos)
      << data;
  EXPECT_EQ(percent_decoded(data), c.page);
}

// "red", "#12345" and "123456" fail on their length, "#gggggg" on its digits; "#fff;color:red"
// would add a second style declaration if it got through.
INSTANTIATE_TEST_SUITE_P(
    Colours, BlankPageTest,
    testing::Values(
        PageCase{"#1b2b3c", "VeloMir",
                 "<!DOCTYPE html><html style=\"background:#1b2b3c\"><title>VeloMir</title></html>"},
        PageCase{"#FFF", "", "<!DOCTYPE html><html style=\"background:#FFF\"><title></title></html>"},
        PageCase{"#000000", "<b>\"A&B\"</b>",
                 "<!DOCTYPE html><html style=\"background:#000000\"><title>&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;"
                 "</title></html>"},
        PageCase{"#fff", "Zoë", "<!DOCTYPE html><html style=\"background:#fff\"><title>Zoë</title></html>"},
        PageCase{"red", "", nullptr}, PageCase{"#12345", "", nullptr}, PageCase{"#gggggg", "", nullptr},
        PageCase{"", "", nullptr}, PageCase{"#fff;color:red", "", nullptr}, PageCase{"123456", "", nullptr}));

}  // namespace
}  // namespace velomir::shell::chromium
