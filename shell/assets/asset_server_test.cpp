#include "shell/assets/asset_server.hpp"

#include <brotli/encode.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "config/builtin_assets.hpp"
#include "shell/assets/asset_table.hpp"
#include "shell/assets/content_security_policy.hpp"
#include "shell/assets/content_type.hpp"

namespace velomir::shell {
namespace {

constexpr std::string_view kConfiguredCsp =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; connect-src velomir-ipc: http://velomir-ipc.localhost";

std::vector<unsigned char> read_offline(const std::string& name) {
  std::ifstream in(std::string(VELOMIR_OFFLINE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string text_of(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

// The sources of one directive of a serialized policy.
std::vector<std::string> directive(const std::string& policy, std::string_view name) {
  for (const CspDirective& d : parse_csp(policy)) {
    if (d.name == name) return d.sources;
  }
  ADD_FAILURE() << "no " << name << " in " << policy;
  return {};
}

std::string sha256_source(const std::vector<unsigned char>& bytes) {
  gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, bytes.data(), bytes.size());
  guint8 digest[32];
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<guint8>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
  g_free(hex);
  gchar* base64 = g_base64_encode(digest, sizeof digest);
  std::string source = std::string("'sha256-") + base64 + "'";
  g_free(base64);
  return source;
}

// --- the real built-in table -------------------------------------------------

struct LookupCase {
  std::string_view path;
  std::string_view served_key;
  std::string_view content_type;
  bool has_policy;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class BuiltinLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(BuiltinLookup, ServesFileWithTypeAndPolicy) {
  const LookupCase& c = GetParam();
  Result<AssetResponse> response = serve_asset(config::builtin_assets(), c.path, kConfiguredCsp);
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->key, c.served_key);
  EXPECT_EQ(response->content_type, c.content_type);
  EXPECT_EQ(response->content_security_policy.has_value(), c.has_policy);
  EXPECT_EQ(text_of(response->body), text_of(read_offline(std::string(c.served_key.substr(1)))));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BuiltinLookup,
    testing::Values(
        LookupCase{"/", "/index.html", "text/html", true},
        LookupCase{"", "/index.html", "text/html", true},
        LookupCase{"/index.html", "/index.html", "text/html", true},
        LookupCase{"/index.html/", "/index.html", "text/html", true},
        LookupCase{"/index", "/index.html", "text/html", true},
        LookupCase{"/start", "/index.html", "text/html", true},
        LookupCase{"/START.JS", "/index.html", "text/html", true},
        LookupCase{"/start.js", "/start.js", "text/javascript", false},
        LookupCase{"/start%2Ejs", "/start.js", "text/javascript", false},
        LookupCase{"/start.css", "/start.css", "text/css", false},
        LookupCase{"/start.css/", "/start.css", "text/css", false},
        LookupCase{"/missing/deep/page.png", "/index.html", "text/html", true}),
    [](const testing::TestParamInfo<LookupCase>& info) {
      std::string name = "path" + std::to_string(info.index) + "_";
      for (char c : info.param.path) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(BuiltinTable, IndexPolicyCarriesStartScriptHashAfterSelf) {
  std::string hash = sha256_source(read_offline("start.js"));
  ASSERT_EQ(hash.size(), 53u);
  Result<AssetResponse> response = serve_asset(config::builtin_assets(), "/index.html", kConfiguredCsp);
  ASSERT_TRUE(response.ok());
  const std::string& policy = *response->content_security_policy;
  EXPECT_EQ(directive(policy, "script-src"), (std::vector<std::string>{"'self'", hash}));
  EXPECT_EQ(directive(policy, "style-src"), (std::vector<std::string>{"'self'", "'unsafe-inline'"}));
  EXPECT_EQ(policy.find("'nonce-"), std::string::npos);
  EXPECT_EQ(policy,
            "default-src 'self'; script-src 'self' " + hash +
                "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
                "connect-src velomir-ipc: http://velomir-ipc.localhost");
}

TEST(BuiltinTable, HashListsAreTheScriptHashThenAnEmptyPageList) {
  std::vector<CspHash> hashes = config::builtin_assets().csp_hashes("/index.html");
  ASSERT_EQ(hashes.size(), 1u);
  EXPECT_EQ(hashes[0].kind, CspHash::Kind::kScript);
  EXPECT_EQ(hashes[0].source, sha256_source(read_offline("start.js")));
}

TEST(BuiltinTable, EveryEntryDecompressesToItsFileByteForByte) {
  const AssetTable& table = config::builtin_assets();
  std::vector<std::string_view> keys = table.keys();
  EXPECT_EQ(keys, (std::vector<std::string_view>{"/index.html", "/start.css", "/start.js"}));
  for (std::string_view key : keys) {
    std::optional<std::vector<unsigned char>> bytes = table.get(key);
    ASSERT_TRUE(bytes.has_value()) << key;
    EXPECT_EQ(*bytes, read_offline(std::string(key.substr(1)))) << key;
  }
  EXPECT_FALSE(table.get("/Start.js").has_value());
  EXPECT_FALSE(table.get("start.js").has_value());
}

// --- a fixture table with nonce placeholders ---------------------------------

std::vector<unsigned char> compress(std::string_view text) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

constexpr std::string_view kNoncePage =
    "<script nonce=\"__VELOMIR_SCRIPT_NONCE__\">a()</script>"
    "<style nonce=\"__VELOMIR_STYLE_NONCE__\">p{}</style>"
    "<script nonce=\"__VELOMIR_SCRIPT_NONCE__\">b()</script>";

class NonceTable : public testing::Test {
 protected:
  std::vector<unsigned char> page_ = compress(kNoncePage);
  std::vector<unsigned char> index_ = compress("<p>index</p>");
  std::vector<unsigned char> logo_ = compress(std::string_view("\x89PNG\r\n\x1a\nrest", 12));
  std::vector<unsigned char> broken_ = {0x1b, 0x7f, 0x00};
  AssetTable table_{
      {{"/nonce.html", page_.data(), page_.size()},
       {"/index.html", index_.data(), index_.size()},
       {"/docs/index.html", index_.data(), index_.size()},
       {"/logo.dat", logo_.data(), logo_.size()},
       {"/broken.js", broken_.data(), broken_.size()}},
      {{CspHash::Kind::kScript, "'sha256-global'"}, {CspHash::Kind::kStyle, "'sha256-style'"}},
      {{"/nonce.html", {{CspHash::Kind::kScript, "'sha256-page'"}}}}};

  struct Served {
    std::vector<std::string> script_nonces;  // from the document, in order
    std::vector<std::string> style_nonces;
    std::string policy;
  };

  Served serve(std::string_view path) {
    Result<AssetResponse> response = serve_asset(table_, path, kConfiguredCsp);
    EXPECT_TRUE(response.ok());
    std::string body = text_of(response->body);
    EXPECT_EQ(body.find("__VELOMIR_"), std::string::npos);
    Served served{{}, {}, response->content_security_policy.value_or("")};
    std::regex nonce_attr("<(script|style) nonce=\"(\\d+)\">");
    for (std::sregex_iterator it(body.begin(), body.end(), nonce_attr), end; it != end; ++it) {
      ((*it)[1] == "script" ? served.script_nonces : served.style_nonces).push_back((*it)[2]);
    }
    return served;
  }
};

TEST_F(NonceTable, EachPlaceholderGetsItsOwnNonceListedInDocumentOrder) {
  Served served = serve("/nonce");
  ASSERT_EQ(served.script_nonces.size(), 2u);
  ASSERT_EQ(served.style_nonces.size(), 1u);
  EXPECT_NE(served.script_nonces[0], served.script_nonces[1]);
  EXPECT_EQ(directive(served.policy, "script-src"),
            (std::vector<std::string>{"'self'", "'nonce-" + served.script_nonces[0] + "'",
                                      "'nonce-" + served.script_nonces[1] + "'", "'sha256-global'",
                                      "'sha256-page'"}));
  EXPECT_EQ(directive(served.policy, "style-src"),
            (std::vector<std::string>{"'self'", "'unsafe-inline'",
                                      "'nonce-" + served.style_nonces[0] + "'", "'sha256-style'"}));
  EXPECT_EQ(directive(served.policy, "default-src"), (std::vector<std::string>{"'self'"}));
}

TEST_F(NonceTable, EveryRequestDrawsFreshNonces) {
  std::set<std::string> seen;
  for (int request = 0; request < 20; ++request) {
    Served served = serve("/nonce.html");
    for (const auto& nonce : served.script_nonces) EXPECT_TRUE(seen.insert(nonce).second) << nonce;
    for (const auto& nonce : served.style_nonces) EXPECT_TRUE(seen.insert(nonce).second) << nonce;
  }
  EXPECT_EQ(seen.size(), 60u);
}

TEST_F(NonceTable, PageWithoutPlaceholdersGetsOnlyGlobalHashes) {
  Served served = serve("/");
  EXPECT_EQ(directive(served.policy, "script-src"),
            (std::vector<std::string>{"'self'", "'sha256-global'"}));
  EXPECT_EQ(directive(served.policy, "style-src"),
            (std::vector<std::string>{"'self'", "'unsafe-inline'", "'sha256-style'"}));
}

TEST_F(NonceTable, FallbacksInOrder) {
  struct Case {
    std::string_view path;
    std::string_view key;
  } cases[] = {
      {"/nonce", "/nonce.html"},      {"/docs", "/docs/index.html"},  {"/docs/", "/docs/index.html"},
      {"/do%63s", "/docs/index.html"}, {"/docs/x", "/index.html"},     {"/Nonce.html", "/index.html"},
  };
  for (const Case& c : cases) {
    Result<AssetResponse> response = serve_asset(table_, c.path, kConfiguredCsp);
    ASSERT_TRUE(response.ok()) << c.path;
    EXPECT_EQ(response->key, c.key) << c.path;
  }
}

TEST_F(NonceTable, SignatureDecidesBeforeExtension) {
  Result<AssetResponse> response = serve_asset(table_, "/logo.dat", kConfiguredCsp);
  ASSERT_TRUE(response.ok());
  EXPECT_EQ(response->content_type, "image/png");
  EXPECT_FALSE(response->content_security_policy.has_value());
}

TEST_F(NonceTable, CorruptEntryIsAnErrorNotAFallback) {
  EXPECT_FALSE(table_.get("/broken.js").has_value());
  Result<AssetResponse> response = serve_asset(table_, "/broken.js", kConfiguredCsp);
  EXPECT_FALSE(response.ok());
}

TEST_F(NonceTable, EmptyConfiguredPolicySendsNoHeaderButFillsNonces) {
  Result<AssetResponse> response = serve_asset(table_, "/nonce.html", "");
  ASSERT_TRUE(response.ok());
  EXPECT_FALSE(response->content_security_policy.has_value());
  EXPECT_EQ(text_of(response->body).find("__VELOMIR_"), std::string::npos);
}

TEST(AssetTableWithoutIndex, RequestMatchingNothingFails) {
  std::vector<unsigned char> script = compress("x()");
  AssetTable table({{"/app.js", script.data(), script.size()}}, {}, {});
  EXPECT_TRUE(serve_asset(table, "/app.js", kConfiguredCsp).ok());
  EXPECT_FALSE(serve_asset(table, "/", kConfiguredCsp).ok());
}

// --- the pieces ---------------------------------------------------------------

TEST(ContentType, ByExtensionAndSignature) {
  const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const unsigned char jpeg[] = {0xff, 0xd8, 0xff, 0xe0};
  const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a'};
  const unsigned char webp[] = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B', 'P'};
  const unsigned char ico[] = {0, 0, 1, 0, 1, 0};
  const unsigned char text[] = {'h', 'i'};
  struct Case {
    std::string_view path;
    std::span<const unsigned char> body;
    std::string_view type;
  } cases[] = {
      {"index.html", text, "text/html"},    {"start.js", text, "text/javascript"},
      {"start.css", text, "text/css"},      {"logo.svg", text, "image/svg+xml"},
      {"start", text, "text/html"},         {"START.JS", text, "text/html"},
      {"archive.xyz", text, "text/html"},   {"a.b/c", text, "text/html"},
      {"x.html", png, "image/png"},         {"x", jpeg, "image/jpeg"},
      {"x", gif, "image/gif"},              {"x", webp, "image/webp"},
      {"x", ico, "image/x-icon"},           {"x.js", std::span(png, 4), "text/javascript"},
  };
  for (const Case& c : cases) EXPECT_EQ(content_type_for(c.path, c.body), c.type) << c.path;
}

TEST(ContentSecurityPolicy, ParseExtendSerialize) {
  struct Case {
    std::string_view configured;
    std::vector<std::string> added;
    std::string_view expected;
  } cases[] = {
      {kConfiguredCsp, {}, kConfiguredCsp},
      {"script-src 'self'", {"'sha256-a'"}, "script-src 'self' 'sha256-a'"},
      {"script-src https://cdn", {"'nonce-1'"}, "script-src https://cdn 'self' 'nonce-1'"},
      {"SCRIPT-SRC 'SELF'", {"'nonce-1'"}, "SCRIPT-SRC 'SELF' 'nonce-1'"},
      {"default-src 'self'", {"'sha256-a'"}, "default-src 'self'; script-src 'self' 'sha256-a'"},
      {"  ;default-src   'none' ;; script-src x;", {"'sha256-a'"},
       "default-src 'none'; script-src x 'self' 'sha256-a'"},
      {"script-src", {"'sha256-a'"}, "script-src 'self' 'sha256-a'"},
  };
  for (const Case& c : cases) {
    CspDirectives directives = parse_csp(c.configured);
    extend_csp_directive(directives, "script-src", c.added);
    EXPECT_EQ(serialize_csp(directives), c.expected) << c.configured;
  }
}

}  // namespace
}  // namespace velomir::shell
