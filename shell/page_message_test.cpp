#include "shell/page_message.hpp"

#include <gtest/gtest.h>

namespace velomir::shell {
namespace {

constexpr const char* kFsi = "\u2068";
constexpr const char* kPdi = "\u2069";

std::string isolated(const std::string& line) { return kFsi + line + kPdi; }

TEST(PageDialogMessage, EachLineIsIsolatedAndTheLinesStay) {
  EXPECT_EQ(page_dialog_message("Opslaan?"), isolated("Opslaan?"));
  EXPECT_EQ(page_dialog_message("een\ntwee\r\ndrie\rvier"),
            isolated("een") + "\n" + isolated("twee") + "\n" + isolated("drie") + "\n" + isolated("vier"));
  EXPECT_EQ(page_dialog_message("boven\n\nonder"), isolated("boven") + "\n\n" + isolated("onder"));
  EXPECT_EQ(page_dialog_message(""), "");
}

TEST(PageDialogMessage, AnOverrideEndsWithItsLine) {
  // A right-to-left override can't reach past its line, or into the heading above.
  EXPECT_EQ(page_dialog_message("\u202Emoc.elpmaxe\nOK"), isolated("moc.elpmaxe") + "\n" + isolated("OK"));
  EXPECT_EQ(page_dialog_message("a\u2069\u2069b"), isolated("ab"));
}

TEST(PageDialogMessage, AHugeMessageIsCutOnACharacterBoundary) {
  std::string huge;
  while (huge.size() < kMaxPageMessageBytes + 100) huge += "\u00e9";  // two bytes each
  huge.insert(0, "x");  // so the limit falls inside a character
  const std::string shown = page_dialog_message(huge);
  EXPECT_LE(shown.size(), kMaxPageMessageBytes + 16);
  EXPECT_EQ(shown.find("\uFFFD"), std::string::npos) << "no character cut in two";
  EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
  EXPECT_EQ(page_dialog_message(std::string(kMaxPageMessageBytes, 'a')), isolated(std::string(kMaxPageMessageBytes, 'a')));
}

}  // namespace
}  // namespace velomir::shell
