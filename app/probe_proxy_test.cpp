#include "app/probe_proxy.hpp"

#include <gtest/gtest.h>

namespace velomir::app {
namespace {

struct ProxyCase {
  const char* name;
  std::vector<std::string> proxies;
  std::optional<std::string> taken;  // nullopt: no way out
};

class ProbeProxyTest : public testing::TestWithParam<ProxyCase> {};

TEST_P(ProbeProxyTest, TakesTheFirstEntryLibcurlCanUseAsTheEngineDoes) {
  EXPECT_EQ(probe_proxy(GetParam().proxies), GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeProxyTest,
    testing::Values(
        ProxyCase{"DirectIsNoProxy", {"direct://"}, ""},
        ProxyCase{"Http", {"http://proxy.example:3128"}, "http://proxy.example:3128"},
        ProxyCase{"HttpWithCredentials", {"http://user:pass@proxy.example:3128"},
                  "http://user:pass@proxy.example:3128"},
        ProxyCase{"Https", {"https://proxy.example:443"}, "https://proxy.example:443"},
        ProxyCase{"Socks5ResolvesAtTheProxy", {"socks5://proxy.example:1080"}, "socks5h://proxy.example:1080"},
        ProxyCase{"Socks4a", {"socks4a://proxy.example:1080"}, "socks4a://proxy.example:1080"},
        ProxyCase{"Socks4", {"socks4://proxy.example:1080"}, "socks4://proxy.example:1080"},
        ProxyCase{"FirstOfSeveral", {"http://a.example:1", "direct://"}, "http://a.example:1"},
        ProxyCase{"DirectBeforeAProxy", {"direct://", "http://a.example:1"}, ""},
        ProxyCase{"UnknownKindSkipped", {"ftp://a.example:21", "http://b.example:2"}, "http://b.example:2"},
        ProxyCase{"SchemeCaseIgnored", {"HTTP://a.example:1"}, "http://a.example:1"},
        ProxyCase{"NoHostSkipped", {"http://", "direct://"}, ""},
        ProxyCase{"NotAUriSkipped", {"proxy.example:3128", "direct://"}, ""},
        ProxyCase{"OnlyUnusable", {"ftp://a.example:21"}, std::nullopt},
        ProxyCase{"EmptyAnswer", {}, std::nullopt}),
    [](const testing::TestParamInfo<ProxyCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velomir::app
