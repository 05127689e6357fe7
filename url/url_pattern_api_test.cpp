// URL Pattern beyond the web-platform-tests data: the permission registry's use, the
// ECMAScript regexp dialect as PCRE2 runs it, the tokenizer policies, and hostile input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "url/url_pattern.hpp"
#include "url/url_pattern_tokenizer.hpp"

namespace velomir::url {
namespace {

// The permission registry's remote pattern: an origin followed by "/*".
TEST(UrlPatternOrigin, ServerPatternCoversEveryPathOfItsOriginOnly) {
  // The text fixes scheme, host and port; the path is a wildcard after its slash, and the parts it
  // does not mention accept anything.
  auto pattern = UrlPattern::create("http://127.0.0.1:8080/*");
  ASSERT_TRUE(pattern.ok()) << pattern.error().message;
  struct Case {
    const char* url;
    bool matches;
  };
  // The URL without a path matches because parsing gives it the path "/", and "HTTP" because
  // parsing lowercases the scheme. Credentials, query and fragment fall under wildcards. The last
  // four rows include text that does not parse without a base, which must come out as false and
  // not as an error.
  const Case cases[] = {
      {"http://127.0.0.1:8080/app/", true},
      {"http://127.0.0.1:8080/", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.0.0.1:8080/app/index.html?x=1#top", true},
      {"http://user:pw@127.0.0.1:8080/app/", true},
      {"HTTP://127.0.0.1:8080/app/", true},
      {"http://127.0.0.1:8081/app/", false},
      {"http://127.0.0.1/app/", false},
      {"https://127.0.0.1:8080/app/", false},
      {"http://127.0.0.2:8080/app/", false},
      {"http://localhost:8080/app/", false},
      {"velomir://localhost/index.html", false},
      {"not a url", false},
      {"", false},
      {"/app/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pattern.value().matches(c.url), c.matches) << c.url;
  }
}

TEST(UrlPatternOrigin, DefaultPortIsTheSameOriginAndAnyOtherPortIsNot) {
  auto pattern = UrlPattern::create("https://app.velomir.nl/*");
  ASSERT_TRUE(pattern.ok()) << pattern.error().message;
  // No port in the text of a special scheme means an empty port pattern, not "*"; otherwise 8443
  // below would match.
  EXPECT_EQ(pattern.value().port(), "");
  EXPECT_TRUE(pattern.value().matches("https://app.velomir.nl/app/"));
  // The URL parser drops 443 for https, so this input also reaches the port matcher as an empty
  // string.
  EXPECT_TRUE(pattern.value().matches("https://app.velomir.nl:443/app/"));
  EXPECT_FALSE(pattern.value().matches("https://app.velomir.nl:8443/app/"));
  // The hostname is matched as a whole: finding it in the path, or as the front part of a longer
  // host, is not enough.
  EXPECT_FALSE(pattern.value().matches("https://evil.example/app.velomir.nl/"));
  EXPECT_FALSE(pattern.value().matches("https://app.velomir.nl.evil.example/"));
}

TEST(UrlPatternOrigin, ComponentsOfAnOriginPattern) {
  auto pattern = UrlPattern::create("http://127.0.0.1:8080/*");
  ASSERT_TRUE(pattern.ok());
  const UrlPattern& p = pattern.value();
  EXPECT_EQ(p.protocol(), "http");
  // Username and password read "*" although the text names neither, which is why the URL with
  // credentials matches in the first test.
  EXPECT_EQ(p.username(), "*");
  EXPECT_EQ(p.password(), "*");
  EXPECT_EQ(p.hostname(), "127.0.0.1");
  EXPECT_EQ(p.port(), "8080");
  EXPECT_EQ(p.pathname(), "/*");
  EXPECT_EQ(p.search(), "*");
  EXPECT_EQ(p.hash(), "*");
  // A bare "*" is a wildcard; only a group with its own expression in parentheses counts as a
  // regexp group.
  EXPECT_FALSE(p.has_regexp_groups());
}

TEST(UrlPatternErrors, EveryErrorNamesItselfAsAnInvalidUrlPattern) {
  // Each entry fails for a different reason, in order: no base, a duplicate group name, an
  // unclosed group, an unclosed brace, a capturing group nested in a regexp group, a space in the
  // host, a trailing backslash, PCRE2 recursion syntax, and a colon with no name after it.
  const char* patterns[] = {
      "/relative/without/base", "https://example.com/:id:id", "https://example.com/(",
      "https://example.com/{a",  "https://example.com/(a(b))",  "https://exa mple.com/",
      "https://example.com/\\",  "https://example.com/((?R))",  "https://example.com/:",
  };
  for (const char* text : patterns) {
    auto pattern = UrlPattern::create(text);
    ASSERT_FALSE(pattern.ok()) << text;
    // With position 0, rfind can only find the prefix at the very start, so this is a starts-with
    // check.
    EXPECT_EQ(pattern.error().message.rfind("Invalid URL pattern: ", 0), 0u)
        << text << ": " << pattern.error().message;
  }
}

TEST(UrlPatternErrors, MatchingIsAnErrorOnlyForADictionaryWithABaseUrl) {
  // An empty dictionary makes all components "*", so a false result below cannot come from the
  // pattern itself.
  auto pattern = UrlPattern::create(UrlPatternInit{});
  ASSERT_TRUE(pattern.ok());
  UrlPatternInit init;
  init.pathname = "/x";
  // The dictionary is fine by itself; passing a base beside it is what makes both calls fail.
  EXPECT_FALSE(pattern.value().test(init, "https://example.com/").ok());
  EXPECT_FALSE(pattern.value().exec(init, "https://example.com/").ok());
  auto unparsable = pattern.value().test(std::string("::not a url::"));
  ASSERT_TRUE(unparsable.ok());
  EXPECT_FALSE(unparsable.value());
  // "x" is relative and its base does not parse, yet the call succeeds with false.
  auto bad_base = pattern.value().test(std::string("x"), "also not a url");
  ASSERT_TRUE(bad_base.ok());
  EXPECT_FALSE(bad_base.value());
}

// Regexp groups are ECMAScript ("v" flag) regular expressions run by PCRE2.
struct RegexpCase {
  const char* pathname;  // pattern
  const char* input;
  // Whether create accepts the pattern; matches is read only when this is true.
  bool valid;
  bool matches;
};

class UrlPatternRegexp : public testing::TestWithParam<RegexpCase> {};

TEST_P(UrlPatternRegexp, BehavesAsEcmaScript) {
  const RegexpCase& c = GetParam();
  UrlPatternInit init;
  init.pathname = c.pathname;
  auto pattern = UrlPattern::create(init);
  ASSERT_EQ(pattern.ok(), c.valid) << c.pathname
                                   << (pattern.ok() ? "" : ": " + pattern.error().message);
  // A rejected pattern holds no value to test, so its row ends here.
  if (!c.valid) return;
  // The input is a dictionary with a pathname alone. The pattern's other components are wildcards,
  // so the pathname decides the result.
  UrlPatternInit input;
  input.pathname = c.input;
  auto result = pattern.value().test(input);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), c.matches) << c.pathname << " on " << c.input;
}

// Some rows need a second look. "(\1)" refers to the group it stands in, which is still open and
// so matches empty, while "(\2)" names no group. "[a&&b]" is valid but its intersection is empty.
// "\q{abc|d}" offers whole strings, so "ab" fails. "(?<x>a)" directly in a pattern is refused
// because a regexp group may not begin with "?"; wrapped in a further group it is accepted. In
// "/a%0Ab" the line feed stays percent-encoded, so "." passes over three ordinary characters.
INSTANTIATE_TEST_SUITE_P(
    Dialect, UrlPatternRegexp,
    testing::Values(
        // ECMAScript escapes that PCRE2 spells otherwise or lacks.
        RegexpCase{"/(\\d+)", "/123", true, true},
        RegexpCase{"/(\\d+)", "/12a", true, false},
        RegexpCase{"/(\\w+)", "/a_1", true, true},
        RegexpCase{"/(\\u{61}b)", "/ab", true, true},
        RegexpCase{"/(\\u0061b)", "/ab", true, true},
        RegexpCase{"/(\\x61)", "/a", true, true},
        RegexpCase{"/(\\p{Lu}+)", "/ABC", true, true},
        RegexpCase{"/(\\p{Lu}+)", "/AbC", true, false},
        RegexpCase{"/(\\p{General_Category=Lowercase_Letter})", "/a", true, true},
        RegexpCase{"/(\\p{Script=Latin})", "/a", true, true},
        RegexpCase{"/(\\p{ASCII}+)", "/abc", true, true},
        RegexpCase{"/(\\p{NoSuchProperty})", "/a", false, false},
        // Syntax that PCRE2 accepts but ECMAScript (u/v) rejects.
        RegexpCase{"/((?R))", "/", false, false},
        RegexpCase{"/(\\H)", "/a", false, false},
        RegexpCase{"/(\\m)", "/m", false, false},
        RegexpCase{"/(a{2)", "/a", false, false},
        RegexpCase{"/(a])", "/a", false, false},
        RegexpCase{"/(\\1)", "/", true, true},
        RegexpCase{"/(\\2)", "/", false, false},
        RegexpCase{"/((?=a)*)", "/", false, false},
        RegexpCase{"/([a-])", "/a", false, false},
        RegexpCase{"/([a&&b])", "/a", true, false},
        RegexpCase{"/(\\k<x>)", "/", false, false},
        // "v" flag class sets.
        RegexpCase{"/([[a-z]--[aeiou]]+)", "/bcd", true, true},
        RegexpCase{"/([[a-z]--[aeiou]]+)", "/bad", true, false},
        RegexpCase{"/([\\w&&\\d]+)", "/42", true, true},
        RegexpCase{"/([\\w&&\\d]+)", "/4x", true, false},
        RegexpCase{"/([^[a-c][x-z]])", "/d", true, true},
        RegexpCase{"/([^[a-c][x-z]])", "/y", true, false},
        RegexpCase{"/([\\q{abc|d}])", "/abc", true, true},
        RegexpCase{"/([\\q{abc|d}])", "/ab", true, false},
        // Groups inside a regexp group capture but are not reported.
        RegexpCase{"/(?<x>a)\\k<x>", "/aa", false, false},
        RegexpCase{"/((?<x>a)\\k<x>)", "/aa", true, true},
        RegexpCase{"/((?<x>a)\\k<x>)", "/ab", true, false},
        RegexpCase{"/((?:ab)+)", "/abab", true, true},
        // "." stops at line terminators; "$" is the end of the input only.
        RegexpCase{"/(.*)", "/a%0Ab", true, true},
        RegexpCase{"/(a$)", "/a", true, true},
        RegexpCase{"/((?i:a)b)", "/Ab", true, true},
        RegexpCase{"/((?i:a)b)", "/AB", true, false}),
    [](const testing::TestParamInfo<RegexpCase>& info) {
      // Test names must be unique and made of word characters. Stripping the punctuation turns
      // both "/(\d+)" rows into "d", so the index in front keeps them apart as "0_d" and "1_d".
      std::string name = std::to_string(info.index) + "_";
      for (const char* c = info.param.pathname; *c != '\0'; ++c) {
        const bool word = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                          (*c >= '0' && *c <= '9');
        if (word) name += *c;
      }
      return name;
    });

TEST(UrlPatternRegexp, GroupsInsideARegexpGroupDoNotShiftTheNamedOnes) {
  UrlPatternInit init;
  // The captures are first = 1, x = 2 and second = 3. Counting the reported groups instead would
  // read capture 2 for "second" and give "a" where "b" is expected.
  init.pathname = "/:first((?<x>a))/:second";
  auto pattern = UrlPattern::create(init);
  ASSERT_TRUE(pattern.ok()) << pattern.error().message;
  UrlPatternInit input;
  input.pathname = "/a/b";
  auto result = pattern.value().exec(input);
  ASSERT_TRUE(result.ok());
  ASSERT_TRUE(result.value().has_value());
  const auto& groups = result.value()->pathname.groups;
  // The inner x takes a capture number but must not appear among the reported groups.
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].first, "first");
  EXPECT_EQ(groups[0].second, "a");
  EXPECT_EQ(groups[1].first, "second");
  EXPECT_EQ(groups[1].second, "b");
  EXPECT_TRUE(pattern.value().has_regexp_groups());
}

TEST(UrlPatternRegexp, CatastrophicBacktrackingEndsAsNoMatch) {
  UrlPatternInit init;
  // Either branch can take each "a", and the two loops can divide them in many ways, so 64 letters
  // without a "b" give a matcher that tries everything at least 2^64 paths. The expected answer is
  // a plain false, not an error.
  init.pathname = "/((?:a|a)+(?:a|a)+b)";
  auto pattern = UrlPattern::create(init);
  ASSERT_TRUE(pattern.ok()) << pattern.error().message;
  UrlPatternInit input;
  input.pathname = "/" + std::string(64, 'a');
  auto result = pattern.value().test(input);
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(result.value());
}

TEST(UrlPatternOptions, IgnoreCaseAppliesToPathnameSearchAndHashOnly) {
  // The "?" follows an ordinary character, so it starts the search part and does not make the last
  // "o" optional.
  auto pattern = UrlPattern::create("https://example.com/foo?bar#baz", std::nullopt,
                                    UrlPatternOptions{true});
  ASSERT_TRUE(pattern.ok()) << pattern.error().message;
  EXPECT_TRUE(pattern.value().matches("https://example.com/FOO?BAR#BAZ"));
  // This holds without ignore_case too, because the URL parser lowercases the host before
  // matching.
  EXPECT_TRUE(pattern.value().matches("https://EXAMPLE.com/foo?bar#baz"));  // hosts fold
  auto strict = UrlPattern::create("https://example.com/foo?bar#baz");
  ASSERT_TRUE(strict.ok());
  // Only the pathname differs in case here, which is enough to fail without the option.
  EXPECT_FALSE(strict.value().matches("https://example.com/FOO?bar#baz"));
}

TEST(UrlPatternInput, IllFormedUtf8NeverBreaksParsingOrMatching) {
  // The fourth string holds a NUL byte, so its length of 12 is given explicitly; the plain
  // constructor would stop at the NUL and lose the "(". The last one is well-formed UTF-8 but has
  // a non-ASCII letter inside a regexp group.
  const std::string inputs[] = {"\xff", "https://\xc3/\xe2\x82", "https://a/:\xf0\x9f",
                                std::string("https://a/\0(", 12), "https://a/(\xc3\xa9)"};
  for (const std::string& text : inputs) {
    auto pattern = UrlPattern::create(text);
    // Either outcome is allowed for these texts; what is fixed is that an accepted pattern does
    // not match the other broken URL and a refused one has the usual message.
    if (pattern.ok()) {
      EXPECT_FALSE(pattern.value().matches("https://a/\xff\xfe"));
    } else {
      EXPECT_EQ(pattern.error().message.rfind("Invalid URL pattern: ", 0), 0u);
    }
  }
  auto any = UrlPattern::create(UrlPatternInit{});
  ASSERT_TRUE(any.ok());
  // The stray byte is read as U+FFFD, so the URL still parses and the wildcards accept it.
  EXPECT_TRUE(any.value().matches("https://a/\xff"));
}

TEST(UrlPatternInput, DeepNestingIsAnErrorNotACrash) {
  // The parentheses balance and "(?:" is allowed inside a regexp group, so nothing but the depth
  // of 5000 gives a reason to refuse this pattern.
  std::string nested = "/(";
  for (int i = 0; i < 5000; ++i) nested += "(?:";
  nested += "a";
  for (int i = 0; i < 5000; ++i) nested += ")";
  nested += ")";
  UrlPatternInit init;
  init.pathname = nested;
  EXPECT_FALSE(UrlPattern::create(init).ok());
  // These 5001 brackets are never closed, so the text is invalid at any depth; the point is that
  // reading them ends in an error and not in an exhausted stack.
  std::string classes = "/([";
  for (int i = 0; i < 5000; ++i) classes += "[";
  UrlPatternInit class_init;
  class_init.pathname = classes + ")";
  EXPECT_FALSE(UrlPattern::create(class_init).ok());
}

TEST(UrlPatternValue, CopiesShareTheCompiledPattern) {
  auto pattern = UrlPattern::create("https://example.com/:id");
  ASSERT_TRUE(pattern.ok());
  // The copy takes another reference to the same const block, so it matches and reads back like
  // the original without compiling again.
  const UrlPattern copy = pattern.value();
  EXPECT_TRUE(copy.matches("https://example.com/42"));
  EXPECT_EQ(copy.pathname(), "/:id");
}

// The tokenizer's two policies: strict fails where lenient records an invalid character.
struct TokenizeCase {
  const char32_t* input;
  bool strict_ok;
  // The expected lenient tokens in order, ending with kEnd. The strict run is checked only for
  // success or failure.
  std::vector<pattern::TokenType> lenient_types;
};

TEST(UrlPatternTokenizer, StrictFailsWhereLenientMarksInvalidCharacters) {
  using T = pattern::TokenType;
  const TokenizeCase cases[] = {
      {U"/:id(\\d+)?", true, {T::kChar, T::kName, T::kRegexp, T::kOtherModifier, T::kEnd}},
      {U"{a}*", true, {T::kOpen, T::kChar, T::kClose, T::kAsterisk, T::kEnd}},
      {U"https://", false, {T::kChar, T::kChar, T::kChar, T::kChar, T::kChar, T::kInvalidChar,
                            T::kChar, T::kChar, T::kEnd}},
      {U"a\\", false, {T::kChar, T::kInvalidChar, T::kEnd}},
      {U"(a(b))", false, {T::kInvalidChar, T::kChar, T::kRegexp, T::kChar, T::kEnd}},
      {U"(\u00e9)", false, {T::kInvalidChar, T::kChar, T::kChar, T::kEnd}},
      {U"()", false, {T::kInvalidChar, T::kChar, T::kEnd}},
  };
  for (const TokenizeCase& c : cases) {
    const std::u32string input(c.input);
    EXPECT_EQ(pattern::tokenize(input, pattern::TokenizePolicy::kStrict).ok(), c.strict_ok);
    auto lenient = pattern::tokenize(input, pattern::TokenizePolicy::kLenient);
    ASSERT_TRUE(lenient.ok());
    std::vector<pattern::TokenType> types;
    for (const auto& token : lenient.value()) types.push_back(token.type);
    EXPECT_EQ(types, c.lenient_types) << "token types differ";
  }
}

// Text that canonicalizes to nothing (newlines in a pathname) must not join the groups
// around it when the pattern string is written: "*" then "*+" read back as "**" (a
// wildcard with the "*" modifier) and a stray "+". Found by the dictionary fuzzer.
TEST(UrlPatternString, TextThatCanonicalizesToNothingKeepsNeighbouringGroupsApart) {
  // URL processing removes the newlines, so in these pathnames two groups end up next to each
  // other with no text between them.
  for (const char* pathname : {"/*\n*+", "/***\n*+", "/a*\n\n*?", "/:x\n*+"}) {
    UrlPatternInit init;
    init.pathname = pathname;
    auto pattern = UrlPattern::create(init, {});
    ASSERT_TRUE(pattern.ok()) << pathname << ": " << pattern.error().message;
    UrlPatternInit again;
    // Feeds the written pattern string back in; writing the rebuilt pattern must then give the
    // same string again.
    again.pathname = pattern.value().pathname();
    auto rebuilt = UrlPattern::create(again, {});
    ASSERT_TRUE(rebuilt.ok()) << pattern.value().pathname() << ": " << rebuilt.error().message;
    EXPECT_EQ(rebuilt.value().pathname(), pattern.value().pathname());
    // The rebuilt pattern means the same as the first.
    auto matches = [](const UrlPattern& p, const char* path) {
      UrlPatternInit input;
      input.pathname = path;
      // A failed call counts as no match, so the comparison below needs no separate error case.
      Result<bool> tested = p.test(input, std::nullopt);
      return tested.ok() && tested.value();
    };
    // Equal strings do not prove equal meaning, since the first pattern was compiled from the
    // original text, so both are also tried on paths with and without a second segment.
    for (const char* path : {"/a/b", "/", "/ab", "/a"}) {
      EXPECT_EQ(matches(rebuilt.value(), path), matches(pattern.value(), path)) << pathname << " on " << path;
    }
  }
}

}  // namespace
}  // namespace velomir::url
