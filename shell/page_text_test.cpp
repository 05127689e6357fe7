#include "shell/page_text.hpp"

#include <gtest/gtest.h>

namespace velomir::shell {
namespace {

struct Case {
  const char* what;
  std::string input;
  std::string shown;  // between the isolate's two marks; empty: nothing at all
};

const Case kCases[] = {
    {"plain text", "Inbox (3)", "Inbox (3)"},
    {"nothing", "", ""},
    {"right-to-left text stays as written", "\u05E9\u05DC\u05D5\u05DD", "\u05E9\u05DC\u05D5\u05DD"},
    {"a right-to-left override", "\u202Egro.elpmaxe", "gro.elpmaxe"},
    {"every embedding and override with their pop", "a\u202Ab\u202Bc\u202Cd\u202De\u202Ef", "abcdef"},
    {"a stray pop of an isolate would end ours early", "x\u2069 y", "x y"},
    {"isolates of the page's own", "\u2066a\u2069\u2067b\u2069\u2068c\u2069", "abc"},
    {"only controls", "\u202E\u2067\u0001", ""},
    {"bidi marks are letters to the algorithm", "\u200Fa\u200E\u061C", "\u200Fa\u200E\u061C"},
    {"C0 controls", std::string("a\0b\x01\x1B[31mc\x7F", 11), "ab[31mc"},
    {"C1 controls", "a\u0080b\u009Bc\u009F", "abc"},
    {"line and paragraph breaks keep words apart", "one\ntwo\r\nthree\u2029four\u2028five\u0085six",
     "one two  three four five six"},
    {"tabs and segment separators", "a\tb\x1F" "c\x1C" "d", "a b c d"},
    {"deprecated format controls", "a\u206Ab\u206Fc", "abc"},
    {"interlinear annotation", "a\uFFF9b\uFFFAc\uFFFB", "abc"},
    {"joiners and other format characters stay", "a\u200Db\u200Cc\uFEFF", "a\u200Db\u200Cc\uFEFF"},
    {"astral characters", "\U0001F6B2 fiets", "\U0001F6B2 fiets"},
    {"a lone continuation byte", "a\x80z", "a\uFFFDz"},
    {"a lead without its continuation", "a\xE2\x80z", "a\uFFFDz"},
    {"a sequence cut off at the end", "a\xF0\x9F\x9A", "a\uFFFD"},
    {"an overlong form is two ill-formed bytes", "\xC0\xAF", "\uFFFD\uFFFD"},
    {"an overlong three-byte form", "\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
    {"an encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"bytes that never start UTF-8", "\xF5\xFF", "\uFFFD\uFFFD"},
    {"bytes around a dropped override don't join into one", "\xE2\x80\u202E\xAE", "\uFFFD\uFFFD"},
};

TEST(IsolatePageText, Table) {
  for (const Case& c : kCases) {
    const std::string expected = c.shown.empty() ? "" : "\u2068" + c.shown + "\u2069";
    EXPECT_EQ(isolate_page_text(c.input), expected) << c.what;
  }
}

}  // namespace
}  // namespace velomir::shell
