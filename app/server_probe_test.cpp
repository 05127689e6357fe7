#include "app/server_probe.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/test_support/forwarding_proxy.hpp"
#include "app/test_support/gzip.hpp"
#include "app/test_support/local_http_server.hpp"
#include "app/test_support/self_signed_certificate.hpp"
#include "app/test_support/test_certificates.hpp"

namespace velomir::app {
namespace {

using namespace std::chrono_literals;
using velomir::test_support::ForwardingProxy;
using velomir::test_support::LocalHttpServer;

constexpr const char* kConfigJson = R"({"oidc":{"issuer":"https://login.test"}})";
constexpr const char* kBinary = "application/octet-stream";  // never re-compressed
// A name that resolves nowhere but at the test's proxy: only the proxy leads to it.
constexpr const char* kProxyOnlyHost = "velomir-server.test";

// A proxy lookup that always answers `proxies`, noting the addresses it was asked for.
struct FixedLookup {
  std::vector<std::string> proxies;
  std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();
  ProxyLookup lookup() const {
    return [*this](const std::string& address) {
      asked->push_back(address);
      return proxies;
    };
  }
};

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
 public:
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Routes every probe test needs, on one real server per test.
void add_probe_routes(httplib::Server& routes, std::mutex& mutex,
                      std::vector<httplib::Headers>& seen_headers) {
  routes.Get("/api/config", [&](const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard lock(mutex);
      seen_headers.push_back(request.headers);
    }
    response.set_content(kConfigJson, kBinary);
  });
  routes.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    response.status = std::stoi(request.matches[1]);
    response.set_content("status body", "text/plain");
  });
  routes.Get("/no-content", [](const httplib::Request&, httplib::Response& response) {
    response.status = 204;
  });
  routes.Get("/html", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<!doctype html><p>Hallo</p>", "text/html");
  });
  routes.Get(R"(/redirect/(\d+))", [](const httplib::Request& request,
                                      httplib::Response& response) {
    const int left = std::stoi(request.matches[1]);
    if (left == 0) {
      response.set_content("arrived", kBinary);
    } else {
      response.set_redirect("/redirect/" + std::to_string(left - 1), 302);
    }
  });
  routes.Get("/redirect-ftp", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("ftp://127.0.0.1/api/config", 302);
  });
  routes.Get("/redirect-file", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("file:///etc/hostname", 301);
  });
  routes.Get("/redirect-no-location", [](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    response.set_content("no location", kBinary);
  });
  routes.Get("/gzip", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Encoding", "gzip");
    response.set_content(velomir::test_support::gzip(kConfigJson), kBinary);
  });
  routes.Get("/bad-gzip", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Encoding", "gzip");
    response.set_content("this is not gzip at all", kBinary);
  });
  routes.Get("/invalid-utf8", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("caf\xE9 \xF0\x9F\x98 ok \xE2\x82\xAC", kBinary);
  });
}

class ServerProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    add_probe_routes(server_.routes(), mutex_, seen_headers_);
    server_.start();
  }
  std::string url(const std::string& path) const { return server_.origin() + path; }
  std::vector<httplib::Headers> seen_headers() {
    std::lock_guard lock(mutex_);
    return seen_headers_;
  }

  // Declared before the server, which uses them until it stops.
  std::mutex mutex_;
  std::vector<httplib::Headers> seen_headers_;
  LocalHttpServer server_;
};

struct ProbeCase {
  const char* name;
  std::string path;                  // on the local server; "" means the address is `raw`
  std::optional<std::string> body;   // nullopt: the probe fails with "offline"
  std::string raw = {};
};

class ProbeOutcomeTest : public ServerProbeTest,
                         public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeOutcomeTest, AnswersBodyOrOffline) {
  const ProbeCase& c = GetParam();
  std::string address = c.path.empty() ? c.raw : url(c.path);
  const std::string port = std::to_string(server_.port());
  if (auto at = address.find("PORT"); at != std::string::npos) address.replace(at, 4, port);

  Result<std::string> result = probe_server_config(address);
  if (c.body) {
    ASSERT_TRUE(result.ok()) << address << ": " << result.error().message;
    EXPECT_EQ(*result, *c.body);
  } else {
    ASSERT_FALSE(result.ok()) << address << " answered " << *result;
    EXPECT_EQ(result.error().message, "offline");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeOutcomeTest,
    ::testing::Values(
        ProbeCase{"Config", "/api/config", kConfigJson},
        ProbeCase{"NotFound", "/status/404", std::nullopt},
        ProbeCase{"ServerError", "/status/500", std::nullopt},
        ProbeCase{"Status400", "/status/400", std::nullopt},
        ProbeCase{"Status399IsSuccess", "/status/399", "status body"},
        ProbeCase{"NoContent", "/no-content", ""},
        ProbeCase{"Html", "/html", "<!doctype html><p>Hallo</p>"},
        ProbeCase{"FourRedirects", "/redirect/4", "arrived"},
        ProbeCase{"FiveRedirects", "/redirect/5", std::nullopt},
        ProbeCase{"RedirectToFtp", "/redirect-ftp", std::nullopt},
        ProbeCase{"RedirectToFile", "/redirect-file", std::nullopt},
        ProbeCase{"RedirectWithoutLocationIsFinal", "/redirect-no-location", "no location"},
        ProbeCase{"GzipDecoded", "/gzip", kConfigJson},
        ProbeCase{"BrokenGzip", "/bad-gzip", std::nullopt},
        ProbeCase{"InvalidUtf8Replaced", "/invalid-utf8",
                  "caf\xEF\xBF\xBD \xEF\xBF\xBD ok \xE2\x82\xAC"},
        ProbeCase{"UppercaseSchemeAndFragment", "", kConfigJson,
                  "HTTP://127.0.0.1:PORT/api/config#top"},
        ProbeCase{"EmptyBaseAddress", "", std::nullopt, "/api/config"},
        ProbeCase{"NoScheme", "", std::nullopt, "127.0.0.1:PORT/api/config"},
        ProbeCase{"FtpScheme", "", std::nullopt, "ftp://127.0.0.1:PORT/api/config"},
        ProbeCase{"FileScheme", "", std::nullopt, "file:///etc/hostname"},
        ProbeCase{"NotAUrl", "", std::nullopt, "http://[::1/api/config"},
        ProbeCase{"UnknownHost", "", std::nullopt, "http://velomir.invalid/api/config"}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

TEST_F(ServerProbeTest, SendsAcceptEncodingGzipAndNoCredentials) {
  ASSERT_TRUE(probe_server_config("http://user:secret@127.0.0.1:" +
                                  std::to_string(server_.port()) + "/api/config")
                  .ok());
  const std::vector<httplib::Headers> requests = seen_headers();
  ASSERT_EQ(requests.size(), 1u);
  const httplib::Headers& headers = requests[0];
  auto value = [&](const char* name) {
    auto found = headers.find(name);
    return found == headers.end() ? std::string("<none>") : found->second;
  };
  EXPECT_EQ(value("Accept-Encoding"), "gzip");
  EXPECT_EQ(value("Accept"), "*/*");
  EXPECT_EQ(value("Host"), "127.0.0.1:" + std::to_string(server_.port()));
  EXPECT_EQ(value("Authorization"), "<none>");
  EXPECT_EQ(value("Cookie"), "<none>");
}

TEST_F(ServerProbeTest, IgnoresProxyEnvironment) {
  const std::string dead_proxy = "http://127.0.0.1:" +
      std::to_string(velomir::test_support::closed_port());
  ScopedEnvironment environment;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                           "all_proxy", "ALL_PROXY"}) {
    environment.set(name, dead_proxy);
  }
  environment.set("no_proxy", std::nullopt);
  environment.set("NO_PROXY", std::nullopt);
  Result<std::string> result = probe_server_config(url("/api/config"));
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(*result, kConfigJson);
}

// ---- proxies --------------------------------------------------------------------------

// The proxy is the only way out: the server's name resolves nowhere else.
TEST_F(ServerProbeTest, ReachesAServerThatOnlyTheProxyKnows) {
  ForwardingProxy proxy(ForwardingProxy::Hosts{{kProxyOnlyHost, "127.0.0.1"}});
  const std::string address =
      "http://" + std::string(kProxyOnlyHost) + ":" + std::to_string(server_.port()) + "/api/config";
  FixedLookup through{{proxy.address()}};
  Result<std::string> result = probe_server_config(address, kProbeDeadline, through.lookup());
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(*result, kConfigJson);
  EXPECT_EQ(*through.asked, std::vector<std::string>{address});
  EXPECT_EQ(proxy.log().log(), std::vector<std::string>{"GET " + address});
  ASSERT_EQ(seen_headers().size(), 1u);

  // What bypassing the proxy gives: no way to the server at all.
  EXPECT_EQ(probe_server_config(address).error().message, "offline");
}

// A proxy that is down is not bypassed, though the server could be reached without it.
TEST_F(ServerProbeTest, ADeadProxyIsNotBypassed) {
  FixedLookup through{{"http://127.0.0.1:" + std::to_string(velomir::test_support::closed_port())}};
  Result<std::string> result = probe_server_config(url("/api/config"), kProbeDeadline, through.lookup());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "offline");
  EXPECT_TRUE(seen_headers().empty());
}

// The lookup has the last word: libcurl's own reading of the environment (a proxy here,
// and a no_proxy that would exempt nothing) plays no part.
TEST_F(ServerProbeTest, ADirectAnswerGoesStraightWhateverTheEnvironmentSays) {
  const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(velomir::test_support::closed_port());
  ScopedEnvironment environment;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) environment.set(name, dead_proxy);
  environment.set("no_proxy", "example.org");
  FixedLookup direct{{"direct://"}};
  Result<std::string> result = probe_server_config(url("/api/config"), kProbeDeadline, direct.lookup());
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(*result, kConfigJson);

  // And a proxy named by the lookup is taken though no_proxy lists the server's host.
  ForwardingProxy proxy;
  environment.set("no_proxy", "127.0.0.1");
  environment.set("NO_PROXY", "127.0.0.1");
  FixedLookup through{{proxy.address()}};
  ASSERT_TRUE(probe_server_config(url("/api/config"), kProbeDeadline, through.lookup()).ok());
  EXPECT_EQ(proxy.log().log(), std::vector<std::string>{"GET " + url("/api/config")});
}

TEST_F(ServerProbeTest, NoUsableProxyIsOffline) {
  for (const std::vector<std::string>& answer :
       {std::vector<std::string>{}, std::vector<std::string>{"ftp://127.0.0.1:21"}}) {
    FixedLookup lookup{answer};
    Result<std::string> result = probe_server_config(url("/api/config"), kProbeDeadline, lookup.lookup());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "offline");
  }
  EXPECT_TRUE(seen_headers().empty());
}

TEST(ServerProbe, RefusedConnectionIsOffline) {
  Result<std::string> result = probe_server_config(
      "http://127.0.0.1:" + std::to_string(velomir::test_support::closed_port()) + "/api/config");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "offline");
}

TEST(ServerProbe, SilentServerIsOfflineAtAShortDeadline) {
  velomir::test_support::SilentPort silent;
  Result<std::string> result = probe_server_config(
      "http://127.0.0.1:" + std::to_string(silent.port()) + "/api/config", 500ms);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "offline");
}

// Takes the full ten seconds of the real deadline.
TEST(ServerProbe, SilentServerIsOfflineAtTheDefaultDeadline) {
  velomir::test_support::SilentPort silent;
  Result<std::string> result =
      probe_server_config("http://127.0.0.1:" + std::to_string(silent.port()) + "/api/config");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "offline");
}

// ---- body size limit -------------------------------------------------------------

struct SizeCase {
  const char* name;
  std::size_t size;
  bool gzipped;
  bool accepted;
};

class ProbeBodyLimitTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ProbeBodyLimitTest, AcceptsAtMostTenMebibytesAfterDecoding) {
  const SizeCase& c = GetParam();
  std::string body(c.size, 'v');
  body.front() = '<';
  body.back() = '>';
  LocalHttpServer server;
  server.routes().Get("/api/config", [&](const httplib::Request&, httplib::Response& response) {
    if (c.gzipped) {
      response.set_header("Content-Encoding", "gzip");
      response.set_content(velomir::test_support::gzip(body), kBinary);
    } else {
      response.set_content(body, kBinary);
    }
  });
  server.start();
  Result<std::string> result = probe_server_config(server.origin() + "/api/config");
  if (c.accepted) {
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result->size(), c.size);
    EXPECT_TRUE(*result == body);
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "offline");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeBodyLimitTest,
    ::testing::Values(SizeCase{"Exact", kMaxConfigBodyBytes, false, true},
                    SizeCase{"OneByteMore", kMaxConfigBodyBytes + 1, false, false},
                    SizeCase{"GzipExact", kMaxConfigBodyBytes, true, true},
                    SizeCase{"GzipOneByteMore", kMaxConfigBodyBytes + 1, true, false},
                    SizeCase{"FarMore", 3 * kMaxConfigBodyBytes, false, false}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// ---- HTTPS ---------------------------------------------------------------------------

class ServerProbeTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { certificates_ = velomir::test_support::TestCertificates::create(); }
  static void TearDownTestSuite() { certificates_.remove(); }

  void SetUp() override {
    server_ = std::make_unique<LocalHttpServer>(certificates_.certificate_file,
                                                certificates_.key_file);
    server_->routes().Get("/api/config", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(kConfigJson, kBinary);
    });
    server_->start();
  }

  static velomir::test_support::TestCertificates certificates_;
  std::unique_ptr<LocalHttpServer> server_;
};

velomir::test_support::TestCertificates ServerProbeTlsTest::certificates_;

TEST_F(ServerProbeTlsTest, TrustsTheCaNamedBySslCertFile) {
  ScopedEnvironment environment;
  environment.set("SSL_CERT_FILE", certificates_.ca_file);
  Result<std::string> result = probe_server_config(server_->origin() + "/api/config");
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(*result, kConfigJson);
  // The certificate names 127.0.0.1 and localhost, nothing else.
  EXPECT_TRUE(probe_server_config("https://localhost:" + std::to_string(server_->port()) +
                                  "/api/config")
                  .ok());
}

TEST_F(ServerProbeTlsTest, FollowsRedirectsBetweenHttpAndHttps) {
  ScopedEnvironment environment;
  environment.set("SSL_CERT_FILE", certificates_.ca_file);
  LocalHttpServer plain;
  const std::string target = server_->origin() + "/api/config";
  plain.routes().Get("/api/config", [&](const httplib::Request&, httplib::Response& r) {
    r.set_redirect(target, 301);
  });
  plain.start();
  Result<std::string> result = probe_server_config(plain.origin() + "/api/config");
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(*result, kConfigJson);
}

// Not an outage: the server answers, but with a certificate no one the system trusts
// has signed. The start page must not send the user to check the internet.
TEST_F(ServerProbeTlsTest, UnknownCaIsAnUntrustedCertificate) {
  ScopedEnvironment environment;
  environment.set("SSL_CERT_FILE", std::nullopt);
  Result<std::string> result = probe_server_config(server_->origin() + "/api/config");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, kUntrustedCertificateText);
}

TEST_F(ServerProbeTlsTest, SelfSignedCertificateIsUntrusted) {
  ScopedEnvironment environment;
  environment.set("SSL_CERT_FILE", certificates_.ca_file);  // trusting the test CA changes nothing
  auto self_signed = velomir::test_support::SelfSignedCertificate::create();
  LocalHttpServer server(self_signed.certificate_file, self_signed.key_file);
  server.routes().Get("/api/config", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(kConfigJson, kBinary);
  });
  server.start();
  Result<std::string> result = probe_server_config(server.origin() + "/api/config");
  self_signed.remove();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, kUntrustedCertificateText);
}

// The server's certificate is trusted but names 127.0.0.1 and localhost only.
TEST_F(ServerProbeTlsTest, CertificateForAnotherNameIsUntrusted) {
  ScopedEnvironment environment;
  environment.set("SSL_CERT_FILE", certificates_.ca_file);
  ForwardingProxy proxy(ForwardingProxy::Hosts{{kProxyOnlyHost, "127.0.0.1"}});
  FixedLookup through{{proxy.address()}};
  Result<std::string> result = probe_server_config(
      "https://" + std::string(kProxyOnlyHost) + ":" + std::to_string(server_->port()) + "/api/config",
      kProbeDeadline, through.lookup());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, kUntrustedCertificateText);
  EXPECT_EQ(proxy.log().count("CONNECT " + std::string(kProxyOnlyHost) + ":" + std::to_string(server_->port())), 1u);
}

TEST_F(ServerProbeTlsTest, RedirectToAnUntrustedServerIsUntrusted) {
  ScopedEnvironment environment;
  environment.set("SSL_CERT_FILE", std::nullopt);
  LocalHttpServer plain;
  const std::string target = server_->origin() + "/api/config";
  plain.routes().Get("/api/config", [&](const httplib::Request&, httplib::Response& r) {
    r.set_redirect(target, 302);
  });
  plain.start();
  Result<std::string> result = probe_server_config(plain.origin() + "/api/config");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, kUntrustedCertificateText);
}

// A TLS failure that is no certificate's: the server doesn't speak TLS at all.
TEST_F(ServerProbeTlsTest, HttpsToAPlainServerIsOffline) {
  LocalHttpServer plain;
  plain.routes().Get("/api/config", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(kConfigJson, kBinary);
  });
  plain.start();
  Result<std::string> result =
      probe_server_config("https://127.0.0.1:" + std::to_string(plain.port()) + "/api/config");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "offline");
}

TEST_F(ServerProbeTlsTest, TunnelsThroughTheProxyTheLookupNames) {
  ScopedEnvironment environment;
  environment.set("SSL_CERT_FILE", certificates_.ca_file);
  ForwardingProxy proxy;
  FixedLookup through{{proxy.address()}};
  const std::string address = server_->origin() + "/api/config";
  Result<std::string> result = probe_server_config(address, kProbeDeadline, through.lookup());
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(*result, kConfigJson);
  EXPECT_EQ(*through.asked, std::vector<std::string>{address});
  EXPECT_EQ(proxy.log().log(), std::vector<std::string>{"CONNECT 127.0.0.1:" + std::to_string(server_->port())});
}

// Each address of a redirect chain takes its own way out, as the engine's requests do:
// here the plain address goes through the proxy and the https one goes straight.
TEST_F(ServerProbeTlsTest, EveryRedirectTargetIsLookedUpAnew) {
  ScopedEnvironment environment;
  environment.set("SSL_CERT_FILE", certificates_.ca_file);
  ForwardingProxy proxy(ForwardingProxy::Hosts{{kProxyOnlyHost, "127.0.0.1"}});
  LocalHttpServer plain;
  const std::string target = server_->origin() + "/api/config";
  plain.routes().Get("/api/config", [&](const httplib::Request&, httplib::Response& r) {
    r.set_redirect(target, 301);
  });
  plain.start();
  auto asked = std::make_shared<std::vector<std::string>>();
  ProxyLookup lookup = [&, asked](const std::string& address) {
    asked->push_back(address);
    return address.rfind("http://", 0) == 0 ? std::vector<std::string>{proxy.address()}
                                            : std::vector<std::string>{"direct://"};
  };
  const std::string first =
      "http://" + std::string(kProxyOnlyHost) + ":" + std::to_string(plain.port()) + "/api/config";
  Result<std::string> result = probe_server_config(first, kProbeDeadline, lookup);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(*result, kConfigJson);
  EXPECT_EQ(*asked, (std::vector<std::string>{first, target}));
  EXPECT_EQ(proxy.log().log(), std::vector<std::string>{"GET " + first});
}

TEST_F(ServerProbeTlsTest, PlainHttpToATlsPortIsOffline) {
  Result<std::string> result =
      probe_server_config("http://127.0.0.1:" + std::to_string(server_->port()) + "/api/config");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "offline");
}

}  // namespace
}  // namespace velomir::app
