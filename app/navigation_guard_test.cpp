#include "app/navigation_guard.hpp"
#include "shell/handoff_address.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velomir::app {
namespace {

using V = NavigationVerdict;

void admit_only(Allowed& allowed, Allowed::Origins origins) {
  (void)allowed.with_origins([&](Allowed::Origins& list) {
    list = std::move(origins);
    return true;
  });
}

void poison(Allowed& allowed) {
  try {
    (void)allowed.with_origins([](Allowed::Origins&) -> bool { throw std::runtime_error("x"); });
  } catch (const std::runtime_error&) {
  }
}

V judge(const char* address, Allowed& allowed) {
  Result<url::Url> target = url::parse(address);
  EXPECT_TRUE(target) << address;
  return target ? judge_navigation(*target, allowed, shell::kBuiltinOrigin) : V::kRefuse;
}

struct Case {
  const char* address;
  V verdict;
};

TEST(NavigationGuard, BeforeAnyConnection) {
  Allowed allowed;
  const Case cases[] = {
      {"velomir://localhost/index.html", V::kAdmit},
      // A non-special scheme keeps its host as written: not the built-in host.
      {"velomir://LOCALHOST/start.css", V::kRefuse},
      {"about:blank", V::kAdmit},
      {"data:text/html,hi", V::kAdmit},
      // Only the exact built-in origin is built in; the Windows host name is an
      // ordinary loopback name here, on any scheme and port.
      {"velomir://localhost:8080/index.html", V::kRefuse},
      {"velomir://velomir.localhost/index.html", V::kRefuse},
      {"velomir://evil.example/index.html", V::kRefuse},
      {"http://velomir.localhost/index.html", V::kHandOff},
      {"https://velomir.localhost:8443/x", V::kHandOff},
      {"ftp://velomir.localhost/x", V::kRefuse},
      // A blob address is judged by the origin it wraps.
      {"blob:https://evil.example/0a1b", V::kRefuse},
      {"blob:velomir://localhost/0a1b", V::kRefuse},
      {"blob:null/0a1b", V::kRefuse},
      {"https://app.example/app/", V::kHandOff},
      {"http://example.org/", V::kHandOff},
      {"mailto:someone@example.org", V::kHandOff},
      {"tel:+31201234567", V::kHandOff},
      {"ftp://example.org/file", V::kRefuse},
      {"ws://example.org/", V::kRefuse},
      {"file:///etc/passwd", V::kRefuse},
      {"javascript:alert(1)", V::kRefuse},
      {"velomir-ipc://localhost/connect", V::kRefuse},
  };
  for (const auto& c : cases) EXPECT_EQ(judge(c.address, allowed), c.verdict) << c.address;
}

TEST(NavigationGuard, AdmitsExactlyTheListedOrigins) {
  Allowed allowed;
  admit_only(allowed, {"https://app.example", "https://login.example:8443"});
  const Case cases[] = {
      {"https://app.example/app/", V::kAdmit},
      {"https://app.example/anything?q=1#f", V::kAdmit},
      {"https://APP.Example/app/", V::kAdmit},
      {"https://app.example:443/", V::kAdmit},
      {"https://login.example:8443/auth", V::kAdmit},
      {"http://app.example/app/", V::kHandOff},
      {"https://app.example:8443/", V::kHandOff},
      {"https://login.example/auth", V::kHandOff},
      {"https://sub.app.example/", V::kHandOff},
      {"blob:https://app.example/0a1b-2c", V::kAdmit},
      {"blob:https://login.example:8443/x", V::kAdmit},
      {"blob:http://app.example/0a1b", V::kRefuse},
      {"blob:https://evil.example/0a1b", V::kRefuse},
  };
  for (const auto& c : cases) EXPECT_EQ(judge(c.address, allowed), c.verdict) << c.address;
}

TEST(NavigationGuard, ReplacedListDropsThePreviousServer) {
  Allowed allowed;
  admit_only(allowed, {"https://old.example"});
  EXPECT_EQ(judge("https://old.example/app/", allowed), V::kAdmit);
  admit_only(allowed, {"https://new.example"});
  EXPECT_EQ(judge("https://old.example/app/", allowed), V::kHandOff);
  EXPECT_EQ(judge("https://new.example/app/", allowed), V::kAdmit);
}

TEST(NavigationGuard, OpaqueOriginNeverMatchesNull) {
  Allowed allowed;
  admit_only(allowed, {"null"});
  EXPECT_EQ(judge("data:text/plain,x", allowed), V::kAdmit);  // by scheme only
  EXPECT_EQ(judge("mailto:a@b.example", allowed), V::kHandOff);
  EXPECT_EQ(judge("ftp://example.org/", allowed), V::kRefuse);
  EXPECT_EQ(judge("sms:+31", allowed), V::kRefuse);
}

TEST(NavigationGuard, PoisonedLockAdmitsNoServerPage) {
  Allowed allowed;
  admit_only(allowed, {"https://app.example"});
  poison(allowed);
  ASSERT_TRUE(allowed.poisoned());
  EXPECT_EQ(judge("https://app.example/app/", allowed), V::kHandOff);
  EXPECT_EQ(judge("velomir://localhost/index.html", allowed), V::kAdmit);
  EXPECT_EQ(judge("about:blank", allowed), V::kAdmit);
  EXPECT_EQ(judge("blob:https://app.example/x", allowed), V::kRefuse);
}

TEST(NavigationGuard, MailAddressesLoseAttachmentsBeforeHandOff) {
  const struct {
    const char* address;
    const char* handed_off;
  } cases[] = {
      {"mailto:a@b.example", "mailto:a@b.example"},
      {"mailto:a@b.example?subject=Hoi&body=x", "mailto:a@b.example?subject=Hoi&body=x"},
      {"mailto:a@b.example?attach=/etc/passwd", "mailto:a@b.example"},
      {"mailto:a@b.example?subject=Hoi&attach=/etc/passwd&body=x",
       "mailto:a@b.example?subject=Hoi&body=x"},
      {"mailto:a@b.example?Attachment=~/.ssh/id_rsa&ATTACH=x", "mailto:a@b.example"},
      {"mailto:a@b.example?att%61ch=/etc/passwd&cc=c@d.example", "mailto:a@b.example?cc=c@d.example"},
      {"mailto:a@b.example?attached=1", "mailto:a@b.example?attached=1"},
      {"https://x.example/?attach=/etc/passwd", "https://x.example/?attach=/etc/passwd"},
  };
  for (const auto& c : cases) {
    Result<url::Url> target = url::parse(c.address);
    ASSERT_TRUE(target) << c.address;
    EXPECT_EQ(shell::handoff_address(*target), c.handed_off) << c.address;
  }
}

// Only the web app's pages at an admitted origin may ask for device permissions; the
// built-in pages and the addresses the guard admits for other reasons may not.
TEST(NavigationGuard, OnlyAdmittedServerPagesMayAskForPermissions) {
  Allowed allowed;
  admit_only(allowed, {"https://app.example.nl", "http://127.0.0.1:8080"});
  const std::pair<const char*, bool> cases[] = {
      {"https://app.example.nl/app/", true},
      {"http://127.0.0.1:8080/app/?x#y", true},
      {"https://app.example.nl:8443/app/", false},
      {"http://app.example.nl/app/", false},
      {"https://evil.example/", false},
      {"velomir://localhost/index.html", false},
      {"http://velomir.localhost/index.html", false},
      {"data:text/html,hallo", false},
      {"about:blank", false},
  };
  for (const auto& [address, may] : cases) {
    Result<url::Url> page = url::parse(address);
    ASSERT_TRUE(page) << address;
    EXPECT_EQ(may_ask_permissions(*page, allowed), may) << address;
  }
  poison(allowed);
  EXPECT_FALSE(may_ask_permissions(*url::parse("https://app.example.nl/app/"), allowed));
}

}  // namespace
}  // namespace velomir::app
