#include "shell/window_kind.hpp"

#include <gtest/gtest.h>

namespace velomir::shell {
namespace {

using D = NavigationDecision;
using R = NewWindowRoute;

struct NavigationCase {
  const char* target;
  D expected;
};

TEST(AppWindowNavigation, GoesAnywhereOnTheWebAndNowhereElse) {
  const NavigationCase cases[] = {
      {"https://login.example/authorize?x=1", D::kAdmit},
      {"http://127.0.0.1:8080/", D::kAdmit},
      {"https://second-factor.example:8443/otp#code", D::kAdmit},
      {"about:blank", D::kAdmit},
      {"about:blank#top", D::kAdmit},
      {"about:srcdoc", D::kRefuse},
      {"file:///etc/passwd", D::kRefuse},
      {"velomir://localhost/index.html", D::kRefuse},
      {"velomir-ipc://localhost/print_page", D::kRefuse},
      {"data:text/html,<h1>x</h1>", D::kRefuse},
      {"blob:https://login.example/1234", D::kRefuse},
      {"javascript:alert(1)", D::kRefuse},
      {"mailto:a@example.org", D::kRefuse},
      {"tel:+31201234567", D::kRefuse},
      {"ftp://example.org/", D::kRefuse},
      {"ws://example.org/", D::kRefuse},
  };
  for (const auto& c : cases) {
    Result<url::Url> target = url::parse(c.target);
    ASSERT_TRUE(target.ok()) << c.target;
    EXPECT_EQ(app_window_navigation(*target), c.expected) << c.target;
  }
}

struct RouteCase {
  const char* target;
  R expected;
};

TEST(NewWindowRoute, AppWindowOnlyForAdmittedWebOriginsAndBlankTargets) {
  // A guard like the main window's: the server's origin, built-in pages and addresses
  // that never leave the web view are admitted, other web addresses handed off.
  NavigationHandler guard = [](const url::Url& target) {
    if (target.scheme == "data" || target.scheme == "about" || target.scheme == "blob" ||
        target.scheme == "velomir") {
      return D::kAdmit;
    }
    if (target.origin().serialize() == "https://app.example") return D::kAdmit;
    if (target.scheme == "https" || target.scheme == "http" || target.scheme == "mailto") return D::kHandOff;
    return D::kRefuse;
  };
  const RouteCase cases[] = {
      {"https://app.example/report/7", R::kAppWindow},
      {"https://APP.example:443/x", R::kAppWindow},
      {"", R::kAppWindow},
      {"about:blank", R::kAppWindow},
      {"http://app.example/", R::kHandOff},         // the other scheme is another origin
      {"https://app.example:8443/", R::kHandOff},   // and so is another port
      {"https://elsewhere.example/", R::kHandOff},
      {"mailto:a@example.org", R::kHandOff},
      {"data:text/html,x", R::kHandOff},            // admitted, but no origin of the app's
      {"velomir://localhost/index.html", R::kHandOff},
      {"blob:https://app.example/1", R::kHandOff},
      {"about:srcdoc", R::kHandOff},
      {"not a url", R::kHandOff},
  };
  for (const auto& c : cases) EXPECT_EQ(route_new_window(guard, c.target), c.expected) << c.target;
}

TEST(NewWindowRoute, AnAppWindowsOwnRulesAdmitEveryWebTarget) {
  NavigationHandler rules = app_window_navigation;
  EXPECT_EQ(route_new_window(rules, "https://idp.example/login"), R::kAppWindow);
  EXPECT_EQ(route_new_window(rules, "http://127.0.0.1:9/"), R::kAppWindow);
  EXPECT_EQ(route_new_window(rules, "file:///tmp/x"), R::kHandOff);
  EXPECT_EQ(route_new_window(NavigationHandler{}, "https://idp.example/"), R::kHandOff);
}

TEST(OpenedWindowKind, APopupLeavesOutBarsOrAsksForAPlaceAndANewWindowShowsThemAll) {
  using F = OpenedWindowFeatures;
  EXPECT_EQ(kind_of_opened_window(F{}), WindowKind::kApp) << "no features: a new window";
  EXPECT_EQ(kind_of_opened_window(F{false, false, false, false, false, false, true}), WindowKind::kPopup)
      << "width=500,height=600: every bar left out, a size asked for";
  EXPECT_EQ(kind_of_opened_window(F{true, true, true, true, true, true, true}), WindowKind::kPopup)
      << "only a size, as an engine passes it";
  EXPECT_EQ(kind_of_opened_window(F{true, false, true, true, true, true}), WindowKind::kPopup)
      << "the tool bar left out, as an engine passes width=500";
  EXPECT_EQ(kind_of_opened_window(F{false, true, true, true, true, true}), WindowKind::kPopup);
  EXPECT_EQ(kind_of_opened_window(F{true, true, false, true, true, true}), WindowKind::kPopup);
  EXPECT_EQ(kind_of_opened_window(F{true, true, true, false, true, true}), WindowKind::kPopup);
  EXPECT_EQ(kind_of_opened_window(F{true, true, true, true, false, true}), WindowKind::kPopup);
  EXPECT_EQ(kind_of_opened_window(F{true, true, true, true, true, false}), WindowKind::kPopup);
}

TEST(OpenedWindowKind, OnlyAPopupIsTiedToItsOpenerAndOnlyMainEndsTheApp) {
  EXPECT_TRUE(rules_of(WindowKind::kPopup).tied_to_opener);
  EXPECT_FALSE(rules_of(WindowKind::kApp).tied_to_opener);
  EXPECT_FALSE(rules_of(WindowKind::kMain).tied_to_opener);
  for (WindowKind kind : {WindowKind::kApp, WindowKind::kPopup}) {
    const WindowKindRules& rules = rules_of(kind);
    EXPECT_EQ(rules.kind, kind);
    EXPECT_TRUE(rules.page_may_close);
    EXPECT_FALSE(rules.has_bridge);
    EXPECT_FALSE(rules.single_instance_role);
    EXPECT_FALSE(rules.guarded_by_app);
    EXPECT_TRUE(rules.shows_location_in_title);
    EXPECT_EQ(rules.own_navigation, &app_window_navigation);
  }
  EXPECT_FALSE(rules_of(WindowKind::kMain).page_may_close);
  EXPECT_TRUE(rules_of(WindowKind::kMain).single_instance_role);
}

}  // namespace
}  // namespace velomir::shell
