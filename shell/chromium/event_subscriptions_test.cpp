/*
 * Checks which handlers an event reaches, in what order, and what happens when one is cancelled or
 * added during delivery. The tests that dispatch compare a counter or list, changed by the
 * handlers through captured references, right after the call, so they rely on handlers having run
 * before dispatch returns. A handler hears events only while its Subscription lives, which is why
 * the tests hold on to those objects even where nothing reads them.
 */
#include "shell/chromium/event_subscriptions.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velomir::shell::chromium {
namespace {

// Left out, the session is empty and matches handlers added with an empty one.
ProtocolEvent event(const std::string& method, const SessionId& session = {}) {
  return ProtocolEvent{method, session, {{"method", method}}};
}

TEST(EventSubscriptionsTest, ByMethodAndSessionInSubscriptionOrder) {
  EventSubscriptions subscriptions;
  std::vector<std::string> calls;
  auto first = subscriptions.add({}, "Target.targetCreated", [&](const nlohmann::json&) { calls.push_back("first"); });
  auto page = subscriptions.add(SessionId("P"), "Target.targetCreated", [&](const nlohmann::json&) { calls.push_back("page"); });
  auto second = subscriptions.add({}, "Target.targetCreated", [&](const nlohmann::json&) { calls.push_back("second"); });
  auto other = subscriptions.add({}, "Target.targetDestroyed", [&](const nlohmann::json&) { calls.push_back("other"); });

  subscriptions.dispatch(event("Target.targetCreated"));
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  calls.clear();
  // Sessions match exactly: the two handlers added without a session stay silent for P, so an
  // empty session is no wildcard.
  subscriptions.dispatch(event("Target.targetCreated", SessionId("P")));
  EXPECT_EQ(calls, (std::vector<std::string>{"page"}));
  calls.clear();
  subscriptions.dispatch(event("Target.targetCreated", SessionId("Q")));
  EXPECT_TRUE(calls.empty());
}

TEST(EventSubscriptionsTest, DroppedSubscriptionHearsNothing) {
  EventSubscriptions subscriptions;
  int calls = 0;
  {
    auto heard = subscriptions.add({}, "Page.loadEventFired", [&](const nlohmann::json&) { ++calls; });
    subscriptions.dispatch(event("Page.loadEventFired"));
  }
  subscriptions.dispatch(event("Page.loadEventFired"));
  EXPECT_EQ(calls, 1);
}

TEST(EventSubscriptionsTest, MovedSubscriptionKeepsListening) {
  EventSubscriptions subscriptions;
  int calls = 0;
  Subscription kept;
  {
    auto heard = subscriptions.add({}, "Page.loadEventFired", [&](const nlohmann::json&) { ++calls; });
    kept = std::move(heard);
  }
  subscriptions.dispatch(event("Page.loadEventFired"));
  EXPECT_EQ(calls, 1);
}

TEST(EventSubscriptionsTest, HandlerCancellingALaterOneStopsIt) {
  EventSubscriptions subscriptions;
  std::vector<std::string> calls;
  // Declared ahead of the first handler, which captures it by reference, and filled only once the
  // second handler is added.
  Subscription later;
  auto first = subscriptions.add({}, "X.y", [&](const nlohmann::json&) {
    calls.push_back("first");
    later.cancel();
  });
  later = subscriptions.add({}, "X.y", [&](const nlohmann::json&) { calls.push_back("later"); });
  subscriptions.dispatch(event("X.y"));
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST(EventSubscriptionsTest, HandlerCancellingItselfFinishesAndIsGone) {
  EventSubscriptions subscriptions;
  int calls = 0;
  std::optional<Subscription> self;
  self = subscriptions.add({}, "X.y", [&, text = std::string("captured")](const nlohmann::json&) {
    // Destroys the subscription inside its own handler; the captured string must last until this
    // call returns.
    self.reset();
    ++calls;
    EXPECT_EQ(text, "captured");  // still alive while it runs
  });
  subscriptions.dispatch(event("X.y"));
  subscriptions.dispatch(event("X.y"));
  EXPECT_EQ(calls, 1);
}

TEST(EventSubscriptionsTest, HandlerAddedDuringDispatchHearsTheNextEvent) {
  EventSubscriptions subscriptions;
  int added_calls = 0;
  std::vector<Subscription> added;
  auto first = subscriptions.add({}, "X.y", [&](const nlohmann::json&) {
    added.push_back(subscriptions.add({}, "X.y", [&](const nlohmann::json&) { ++added_calls; }));
  });
  subscriptions.dispatch(event("X.y"));
  EXPECT_EQ(added_calls, 0);
  // The second event reaches the handler added by the first, but not the one it adds itself, so
  // the count is 1 rather than 2.
  subscriptions.dispatch(event("X.y"));
  EXPECT_EQ(added_calls, 1);
}

TEST(EventSubscriptionsTest, SubscriptionOutlivingTheListIsHarmless) {
  Subscription survivor;
  {
    EventSubscriptions subscriptions;
    survivor = subscriptions.add({}, "X.y", [](const nlohmann::json&) {});
  }
  // The list is already destroyed here, so cancelling must not depend on it.
  survivor.cancel();
}

}  // namespace
}  // namespace velomir::shell::chromium
