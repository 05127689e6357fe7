// Tests of the library's API beyond the web-platform-tests data: origins, error values,
// ill-formed input, the parser with a state override, hosts and percent-encoding.
#include <gtest/gtest.h>

#include <string>

#include "url/percent_encoding.hpp"
#include "url/url.hpp"

namespace velomir::url {
namespace {

Url must_parse(std::string_view text) {
  auto result = parse(text);
  EXPECT_TRUE(result.ok()) << text << ": " << (result.ok() ? "" : result.error().message);
  return result.ok() ? *result : Url{};
}

// Origins --------------------------------------------------------------------------------

TEST(Origin, SerializesTupleOriginsWithoutDefaultPort) {
  const struct {
    const char* url;
    const char* origin;
  } cases[] = {
      {"https://example.com:443/a", "https://example.com"},
      {"https://EXAMPLE.com:8443/a?b#c", "https://example.com:8443"},
      {"http://user:pw@127.0.0.1:80/", "http://127.0.0.1"},
      {"ws://[::1]:81/", "ws://[::1]:81"},
      {"ftp://host/", "ftp://host"},
      {"file:///etc/hosts", "null"},
      {"data:text/plain,x", "null"},
      {"about:blank", "null"},
      {"web+demo://host/", "null"},
      {"blob:https://whatwg.org/d0360e2f", "https://whatwg.org"},
      {"blob:http://h:8080/x", "http://h:8080"},
      {"blob:ftp://host/x", "null"},
      {"blob:blob:https://a/", "null"},
      {"blob:file:///x", "null"},
      {"blob:not a url", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(must_parse(c.url).origin().serialize(), c.origin) << c.url;
  }
}

TEST(Origin, OpaqueOriginsAreNeverSameOrigin) {
  const Origin a = must_parse("data:text/plain,x").origin();
  const Origin b = must_parse("data:text/plain,x").origin();
  EXPECT_TRUE(a.is_opaque());
  EXPECT_FALSE(a.same_origin(b));
  EXPECT_FALSE(a.same_origin(a));
  EXPECT_FALSE(Origin::opaque().same_origin(Origin::opaque()));
}

TEST(Origin, TupleOriginsCompareAllThreeParts) {
  const Origin base = must_parse("https://example.com/").origin();
  EXPECT_TRUE(base.same_origin(must_parse("https://EXAMPLE.com:443/other?q").origin()));
  EXPECT_FALSE(base.same_origin(must_parse("http://example.com/").origin()));
  EXPECT_FALSE(base.same_origin(must_parse("https://example.com:444/").origin()));
  EXPECT_FALSE(base.same_origin(must_parse("https://www.example.com/").origin()));
  EXPECT_FALSE(base.same_origin(must_parse("data:,x").origin()));
  EXPECT_TRUE(Origin::tuple("https", "a", 8443).same_origin(Origin::tuple("https", "a", 8443)));
  EXPECT_EQ(Origin::tuple("https", "a", 8443).serialize(), "https://a:8443");
}

// Errors ---------------------------------------------------------------------------------

TEST(ParseErrors, AreValuesWithAReason) {
  const struct {
    const char* input;
    const char* message;
  } cases[] = {
      {"", "Invalid URL: relative URL without a base"},
      {"example", "Invalid URL: relative URL without a base"},
      {"https://ex ample.org/", "Invalid URL: forbidden code point in domain"},
      {"https://example.com:demo", "Invalid URL: invalid port"},
      {"https://example.com:65536/", "Invalid URL: port out of range"},
      {"http://[www.example.com]/", "Invalid URL: invalid IPv6 address"},
      {"http://[::1/", "Invalid URL: unclosed IPv6 address"},
      {"http://1.2.3.256/", "Invalid URL: invalid IPv4 address"},
      {"http://user@/", "Invalid URL: credentials without a host"},
      {"http:///", "Invalid URL: missing host"},
      {"sc://a b/", "Invalid URL: forbidden code point in host"},
      {"https://\xEF\xBF\xBD.com/", "Invalid URL: domain does not convert to ASCII"},
  };
  for (const auto& c : cases) {
    const auto result = parse(c.input);
    ASSERT_FALSE(result.ok()) << c.input;
    EXPECT_EQ(result.error().message, c.message) << c.input;
  }
}

TEST(ParseErrors, NameAnInvalidBase) {
  const auto result = parse("/path", std::string_view("not a base"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message,
            "Invalid URL: invalid base URL (Invalid URL: relative URL without a base)");
  const auto resolved = parse("../c?d", std::string_view("https://h/a/b/"));
  ASSERT_TRUE(resolved.ok());
  EXPECT_EQ(resolved->href(), "https://h/a/c?d");
}

// Ill-formed and hostile input -----------------------------------------------------------

TEST(IllFormedInput, ReadsInvalidUtf8AsReplacementCharacters) {
  const struct {
    std::string input;
    const char* pathname;
  } cases[] = {
      {"https://x/\xFF", "/%EF%BF%BD"},
      {"https://x/\xE2\x82", "/%EF%BF%BD"},                 // truncated sequence: one U+FFFD
      {"https://x/\xE2\x82z", "/%EF%BF%BDz"},
      {"https://x/\xC0\xAF", "/%EF%BF%BD%EF%BF%BD"},        // overlong "/"
      {"https://x/\xED\xA0\x80", "/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // surrogate
      {"https://x/\xC3\t\xA9", "/%EF%BF%BD%EF%BF%BD"},      // decoded before tabs go
      {"https://x/\xC3\xA9", "/%C3%A9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(must_parse(c.input).pathname(), c.pathname);
  }
  EXPECT_FALSE(parse("https://\xFF/").ok());
  EXPECT_FALSE(parse("https://%FF/").ok());
  EXPECT_EQ(must_parse("sc://\xFF/").hostname(), "%EF%BF%BD");
}

TEST(IllFormedInput, EmbeddedNulAndControlsDoNotTruncate) {
  const char raw[] = "https://x/a\0b?c\0#d\0e\0";
  const std::string input(raw, sizeof raw - 1);
  const Url url = must_parse(input);
  EXPECT_EQ(url.pathname(), "/a%00b");
  EXPECT_EQ(url.search(), "?c%00");
  EXPECT_EQ(url.hash(), "#d%00e");  // the trailing NUL is trimmed like any C0 control
  EXPECT_EQ(must_parse("\x01\x1F https://x/ \x7F\x20").href(), "https://x/%20%7F");
}

TEST(IllFormedInput, LongInputsFinish) {
  std::string dots = "https://x/";
  for (int i = 0; i < 20000; ++i) dots += "../";
  EXPECT_EQ(must_parse(dots).href(), "https://x/");
  std::string segments = "https://x";
  for (int i = 0; i < 20000; ++i) segments += "/a";
  EXPECT_EQ(must_parse(segments).path.size(), 20000u);
  std::string port = "https://x:";
  port.append(10000, '0');
  port += "8080/";
  EXPECT_EQ(must_parse(port).port, 8080);
  std::string ipv4 = "http://";
  ipv4.append(5000, '9');
  EXPECT_FALSE(parse(ipv4).ok());
  EXPECT_FALSE(parse("http://[" + std::string(5000, ':') + "]/").ok());
  std::string at_signs = "https://";
  for (int i = 0; i < 5000; ++i) at_signs += "u:p@";
  at_signs += "h/";
  EXPECT_EQ(must_parse(at_signs).hostname(), "h");
}

// The parser with a state override (as the URL setters and URL Pattern use it) ------------

struct OverrideCase {
  const char* start;
  StateOverride state_override;
  const char* input;
  bool ok;
  const char* href;
};

TEST(StateOverride, ChangesOnlyTheTargetedComponent) {
  const OverrideCase cases[] = {
      {"http://a/", StateOverride::kSchemeStart, "https:", true, "https://a/"},
      {"http://a:443/", StateOverride::kSchemeStart, "https:", true, "https://a/"},
      {"http://a/", StateOverride::kSchemeStart, "web+x:", true, "http://a/"},
      {"web+x://a/", StateOverride::kSchemeStart, "http:", true, "web+x://a/"},
      {"http://u@a/", StateOverride::kSchemeStart, "file:", true, "http://u@a/"},
      {"http://a/", StateOverride::kSchemeStart, "1http:", false, "http://a/"},
      {"https://x/x", StateOverride::kHost, "example.com:8080", true,
       "https://example.com:8080/x"},
      {"https://x/x", StateOverride::kHost, "Example.COM/ignored", true, "https://example.com/x"},
      {"https://x/x", StateOverride::kHostname, "example.com:8080", false, "https://x/x"},
      {"https://x/x", StateOverride::kHostname, "", false, "https://x/x"},
      {"sc://u@x/", StateOverride::kHostname, "", false, "sc://u@x/"},
      {"sc://x/", StateOverride::kHostname, "", true, "sc:///"},
      {"file://x/p", StateOverride::kHostname, "localhost", true, "file:///p"},
      {"https://x/", StateOverride::kPort, "8080stuff", true, "https://x:8080/"},
      {"https://x:1/", StateOverride::kPort, "443", true, "https://x/"},
      {"https://x:1/", StateOverride::kPort, "stuff", false, "https://x:1/"},
      {"https://x:1/", StateOverride::kPort, "65536", false, "https://x:1/"},
      {"https://x/a", StateOverride::kPathStart, "/b/../c d?#", true, "https://x/c%20d%3F%23"},
      {"https://x/a", StateOverride::kPathStart, "b", true, "https://x/b"},
      {"https://x/?a", StateOverride::kQuery, "b c#d'", true, "https://x/?b%20c%23d%27"},
      {"https://x/#a", StateOverride::kFragment, "b c#`", true, "https://x/#b%20c#%60"},
  };
  for (const OverrideCase& c : cases) {
    Url url = must_parse(c.start);
    if (c.state_override == StateOverride::kPathStart) url.path.clear();
    if (c.state_override == StateOverride::kQuery) url.query = "";
    if (c.state_override == StateOverride::kFragment) url.fragment = "";
    const auto result = basic_parse(c.input, url, c.state_override);
    EXPECT_EQ(result.ok(), c.ok) << c.start << " + " << c.input;
    EXPECT_EQ(url.href(), c.href) << c.start << " + " << c.input;
  }
}

TEST(StateOverride, WorksOnAnEmptyRecord) {
  // URL Pattern canonicalization runs the parser on a fresh record.
  Url dummy;
  ASSERT_TRUE(basic_parse("WEB+demo:", dummy, StateOverride::kSchemeStart).ok());
  EXPECT_EQ(dummy.scheme, "web+demo");
  // A scheme override never turns a non-special URL into a special one.
  ASSERT_TRUE(basic_parse("https:", dummy, StateOverride::kSchemeStart).ok());
  EXPECT_EQ(dummy.scheme, "web+demo");

  Url opaque;
  ASSERT_TRUE(basic_parse("a b?c", opaque, StateOverride::kOpaquePath).ok());
  EXPECT_TRUE(opaque.has_opaque_path);
  EXPECT_EQ(opaque.opaque_path, "a b");
  EXPECT_EQ(opaque.query, "c");

  Url special;
  special.scheme = "https";
  ASSERT_TRUE(basic_parse("EXAMPLE.com", special, StateOverride::kHostname).ok());
  EXPECT_EQ(special.host, "example.com");
  EXPECT_FALSE(basic_parse("exa mple.com", special, StateOverride::kHostname).ok());

  Url path;
  path.scheme = "https";
  ASSERT_TRUE(basic_parse("/a/./b/../c", path, StateOverride::kPathStart).ok());
  EXPECT_EQ(path.pathname(), "/a/c");

  Url none;
  ASSERT_TRUE(basic_parse("  https://h/p  ", none, StateOverride::kNone).ok());
  EXPECT_EQ(none.href(), "https://h/p");
}

TEST(Credentials, SettersPercentEncodeWithTheUserinfoSet) {
  Url url = must_parse("https://h/");
  set_username(url, "us er@:/é");
  set_password(url, "p;a=s|s\\");
  EXPECT_EQ(url.username, "us%20er%40%3A%2F%C3%A9");
  EXPECT_EQ(url.password, "p%3Ba%3Ds%7Cs%5C");
  EXPECT_EQ(url.href(), "https://us%20er%40%3A%2F%C3%A9:p%3Ba%3Ds%7Cs%5C@h/");
}

// Hosts ----------------------------------------------------------------------------------

TEST(ParseHost, MatchesTheHostParsingExamples) {
  const struct {
    const char* input;
    const char* domain;  // nullptr: failure
    const char* opaque;  // nullptr: failure
  } cases[] = {
      {"EXAMPLE.COM", "example.com", "EXAMPLE.COM"},
      {"example%2Ecom", "example.com", "example%2Ecom"},
      {"fa\xC3\x9F.example", "xn--fa-hia.example", "fa%C3%9F.example"},
      {"0", "0.0.0.0", "0"},
      {"%30", "0.0.0.0", "%30"},
      {"0x", "0.0.0.0", "0x"},
      {"0xffffffff", "255.255.255.255", "0xffffffff"},
      {"[0:0::1]", "[::1]", "[::1]"},
      {"[0:0::1%5D", nullptr, nullptr},
      {"[0:0::%31]", nullptr, nullptr},
      {"09", nullptr, "09"},
      {"example.255", nullptr, "example.255"},
      {"example^example", nullptr, nullptr},
      {"192.168.257", "192.168.1.1", "192.168.257"},
      {"[1:0:0:2::3:0]", "[1::2:0:0:3:0]", "[1::2:0:0:3:0]"},
      {"[::ffff:192.0.2.1]", "[::ffff:c000:201]", "[::ffff:c000:201]"},
  };
  for (const auto& c : cases) {
    const auto domain = parse_host(c.input, false);
    const auto opaque = parse_host(c.input, true);
    if (c.domain == nullptr) {
      EXPECT_FALSE(domain.ok()) << c.input;
    } else {
      ASSERT_TRUE(domain.ok()) << c.input << ": " << domain.error().message;
      EXPECT_EQ(*domain, c.domain) << c.input;
    }
    if (c.opaque == nullptr) {
      EXPECT_FALSE(opaque.ok()) << c.input;
    } else {
      ASSERT_TRUE(opaque.ok()) << c.input << ": " << opaque.error().message;
      EXPECT_EQ(*opaque, c.opaque) << c.input;
    }
  }
}

TEST(DomainToAscii, StrictModeAddsHyphenStd3AndLengthRules) {
  const struct {
    const char* input;
    const char* lenient;  // nullptr: failure
    const char* strict;   // nullptr: failure
  } cases[] = {
      {"Example.COM", "example.com", "example.com"},
      {"\xE2\x98\x95.example", "xn--53h.example", "xn--53h.example"},
      {"a_b.com", "a_b.com", nullptr},
      {"-x.com", "-x.com", nullptr},
      {"ab--c.com", "ab--c.com", nullptr},
      {"xn--8i7caa", "xn--8i7caa", nullptr},
      {"a..b", "a..b", nullptr},
      {"", nullptr, nullptr},
      {"a%b", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const auto lenient = domain_to_ascii(c.input, false);
    const auto strict = domain_to_ascii(c.input, true);
    if (c.lenient == nullptr) {
      EXPECT_FALSE(lenient.ok()) << c.input;
    } else {
      ASSERT_TRUE(lenient.ok()) << c.input << ": " << lenient.error().message;
      EXPECT_EQ(*lenient, c.lenient) << c.input;
    }
    if (c.strict == nullptr) {
      EXPECT_FALSE(strict.ok()) << c.input;
    } else {
      ASSERT_TRUE(strict.ok()) << c.input << ": " << strict.error().message;
      EXPECT_EQ(*strict, c.strict) << c.input;
    }
  }
}

TEST(Schemes, SpecialSchemesAndDefaultPorts) {
  EXPECT_TRUE(is_special_scheme("file"));
  EXPECT_TRUE(is_special_scheme("wss"));
  EXPECT_FALSE(is_special_scheme("HTTP"));  // schemes are compared after lowercasing
  EXPECT_FALSE(is_special_scheme("blob"));
  EXPECT_EQ(default_port("http"), 80);
  EXPECT_EQ(default_port("ws"), 80);
  EXPECT_EQ(default_port("https"), 443);
  EXPECT_EQ(default_port("wss"), 443);
  EXPECT_EQ(default_port("ftp"), 21);
  EXPECT_EQ(default_port("file"), std::nullopt);
  EXPECT_EQ(default_port("gopher"), std::nullopt);
}

TEST(Getters, EmptyQueryAndFragmentReadAsEmpty) {
  const Url url = must_parse("https://h/?#");
  EXPECT_EQ(url.href(), "https://h/?#");
  EXPECT_EQ(url.search(), "");
  EXPECT_EQ(url.hash(), "");
  EXPECT_EQ(url.query, "");
  const Url with_port = must_parse("http://h:8080");
  EXPECT_EQ(with_port.host_and_port(), "h:8080");
  EXPECT_EQ(with_port.port_string(), "8080");
  EXPECT_EQ(with_port.pathname(), "/");
}

// Percent-encoding -----------------------------------------------------------------------

TEST(PercentEncoding, MatchesTheStandardsExamples) {
  EXPECT_EQ(percent_decode("%25%s%1G"), "%%s%1G");
  EXPECT_EQ(percent_decode("\xE2\x80\xBD%25%2E"), "\xE2\x80\xBD%.");
  EXPECT_EQ(percent_decode("%"), "%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_encode("\xE2\x89\xA1", PercentEncodeSet::kUserinfo), "%E2%89%A1");
  EXPECT_EQ(percent_encode("Say what\xE2\x80\xBD", PercentEncodeSet::kUserinfo),
            "Say%20what%E2%80%BD");
  EXPECT_EQ(percent_encode("a b&c=d+e%", PercentEncodeSet::kComponent),
            "a%20b%26c%3Dd%2Be%25");
  EXPECT_EQ(percent_encode("\xFF", PercentEncodeSet::kC0Control), "%EF%BF%BD");
  EXPECT_EQ(percent_encode("^{}", PercentEncodeSet::kPath), "%5E%7B%7D");
  EXPECT_EQ(percent_encode("^{}", PercentEncodeSet::kQuery), "^{}");
  EXPECT_EQ(percent_encode("'", PercentEncodeSet::kSpecialQuery), "%27");
  EXPECT_EQ(percent_encode("`#", PercentEncodeSet::kFragment), "%60#");
}

}  // namespace
}  // namespace velomir::url
