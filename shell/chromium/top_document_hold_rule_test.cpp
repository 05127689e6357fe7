#include "shell/chromium/top_document_hold_rule.hpp"

#include <gtest/gtest.h>

namespace velomir::shell::chromium {
namespace {

struct HeldCase {
  const char* address;
  bool held;
};

TEST(TopDocumentHoldRule, HoldsWhatComesWithoutARequestButTheBlankDocument) {
  const HeldCase cases[] = {
      {"blob:http://127.0.0.1:8080/0a1b2c", true},
      {"blob:null/0a1b2c", true},
      {"filesystem:http://127.0.0.1:8080/temporary/page.html", true},
      {"data:text/html,<script>alert(1)</script>", true},
      {"data:application/x-velomir-nothing;base64,@@", true},
      {"about:srcdoc", true},
      {"about:blank-ish", true},
      {"ABOUT:Version", true},
      // The scheme is case-blind, the path isn't: this is not the blank document.
      {"about:BLANK", true},
      // The empty document a new window starts with, however it is written.
      {"about:blank", false},
      {"about:blank#top", false},
      {"about:blank?x=1", false},
      // Documents that come with a request the guard judges.
      {"http://127.0.0.1:8080/app/", false},
      {"https://velomir.invalid/index.html", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
  };
  for (const HeldCase& c : cases) {
    Result<url::Url> address = url::parse(c.address);
    ASSERT_TRUE(address) << c.address;
    EXPECT_EQ(is_held_at_top(c.address, *address, {}), c.held) << c.address;
  }
}

TEST(TopDocumentHoldRule, LetsThroughTheWindowsOwnFirstPageAndTheBlobsOfTheOriginsGiven) {
  const std::string blank = "data:text/html;charset=utf-8,%3Chtml%20style%3D%22background%3A%230a5a3c%22%3E";
  const HoldExceptions exceptions{blank, {"http://127.0.0.1:8080"}};
  const HeldCase cases[] = {
      {"data:text/html;charset=utf-8,%3Chtml%20style%3D%22background%3A%230a5a3c%22%3E", false},
      // Any other data: page is held, even one that differs only in its fragment.
      {"data:text/html;charset=utf-8,%3Chtml%20style%3D%22background%3A%230a5a3c%22%3E#x", true},
      {"blob:http://127.0.0.1:8080/0a1b2c", false},
      {"blob:http://127.0.0.1:8080/0a1b2c#part", false},
      // Another port, host or scheme is another origin; a blob of no origin is nobody's.
      {"blob:http://127.0.0.1:8081/0a1b2c", true},
      {"blob:http://localhost:8080/0a1b2c", true},
      {"blob:https://127.0.0.1:8080/0a1b2c", true},
      {"blob:null/0a1b2c", true},
      // Only blobs: a file system page of that origin is still held.
      {"filesystem:http://127.0.0.1:8080/temporary/page.html", true},
  };
  for (const HeldCase& c : cases) {
    Result<url::Url> address = url::parse(c.address);
    ASSERT_TRUE(address) << c.address;
    EXPECT_EQ(is_held_at_top(c.address, *address, exceptions), c.held) << c.address;
  }
}

TEST(TopDocumentHoldRule, TheScriptCarriesItsExceptionsAsText) {
  // A quote or a backslash in the first page's address can't end the script's string.
  const std::string script = top_document_hold_script({R"(data:text/html,"\x)", {"http://127.0.0.1:8080"}});
  EXPECT_NE(script.find(R"(const own = "data:text/html,\"\\x";)"), std::string::npos) << script;
  EXPECT_NE(script.find(R"(const blobs = new Set(["http://127.0.0.1:8080"]);)"), std::string::npos) << script;
}

}  // namespace
}  // namespace velomir::shell::chromium
