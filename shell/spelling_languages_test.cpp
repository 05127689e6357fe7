#include "shell/spelling_languages.hpp"

#include <gtest/gtest.h>

namespace velomir::shell {
namespace {

using Names = std::vector<std::string>;

// What Debian's hunspell-nl and hunspell-en-us install, and a few more.
const Names kDebian = {"en_US", "nl", "nl_AW", "nl_BE", "nl_NL", "nl_SR"};

struct Case {
  const char* what;
  Names language_names;  // as g_get_language_names() gives them
  Names dictionaries;
  Names chosen;
};

const Case kCases[] = {
    {"the C locale: Dutch alone", {"C.UTF-8", "C.utf8", "C"}, kDebian, {"nl"}},
    {"a Dutch locale gets its region's dictionary, once",
     {"nl_BE.UTF-8", "nl_BE", "nl.UTF-8", "nl", "C"}, kDebian, {"nl_BE"}},
    {"an American locale, then Dutch", {"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, kDebian, {"en_US", "nl"}},
    {"LANGUAGE's list in its order", {"fr_FR", "fr", "en_US", "en", "nl", "C"}, kDebian, {"en_US", "nl"}},
    {"Dutch named first stays first", {"nl_NL", "nl", "en_US", "en", "C"}, kDebian, {"nl_NL", "en_US"}},
    {"no dictionary of the locale's language", {"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, kDebian, {"nl"}},
    {"another region of the language serves", {"en_GB.UTF-8", "en_GB", "en.UTF-8", "en", "C"}, kDebian,
     {"en_US", "nl"}},
    {"the language's own region before others", {"de"}, {"de_AT", "de_CH", "de_DE", "nl"}, {"de_DE", "nl"}},
    {"else the first region", {"en"}, {"en_GB", "en_AU", "nl"}, {"en_AU", "nl"}},
    {"Dutch only in a region", {"C"}, {"en_US", "nl_BE"}, {"nl_BE"}},
    {"Dutch only in its own region first", {"C"}, {"nl_BE", "nl_NL"}, {"nl_NL"}},
    {"no dictionaries at all", {"nl_NL.UTF-8", "nl_NL", "nl"}, {}, {}},
    {"no Dutch dictionary", {"en_US.UTF-8", "en_US", "en"}, {"en_US"}, {"en_US"}},
    {"modifiers and the POSIX locale name no language", {"ca_ES.UTF-8@valencia", "ca_ES@valencia", "POSIX"},
     {"ca_ES", "nl"}, {"ca_ES", "nl"}},
    {"names written otherwise", {"EN-us", "en_us.utf8"}, kDebian, {"en_US", "nl"}},
    {"nonsense names", {"", ".UTF-8", "@euro", "_NL", "-"}, kDebian, {"nl"}},
};

TEST(SpellingLanguages, Table) {
  for (const Case& c : kCases) {
    EXPECT_EQ(spelling_languages(c.language_names, c.dictionaries), c.chosen) << c.what;
  }
}

}  // namespace
}  // namespace velomir::shell
