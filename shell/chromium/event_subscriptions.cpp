/*
 * Keeps handlers in a shared registry, keyed by increasing ids, and passes each event to those
 * with its method and session. Subscriptions hold the registry only weakly, so one that outlives
 * its EventSubscriptions cancels harmlessly. dispatch() works from a snapshot of ids and looks
 * each up again before calling it.
 */
#include "shell/chromium/event_subscriptions.hpp"

#include <utility>
#include <vector>

namespace velomir::shell::chromium {

struct Subscription::Registry {
  struct Entry {
    SessionId session;
    std::string method;
    // Shared, so that a handler cancelled while it runs stays alive until it returns.
    std::shared_ptr<const EventHandler> handler;
  };
  std::map<std::uint64_t, Entry> entries;  // by id: subscription order
  // Starts at 1, so id 0, left in an empty or moved-from Subscription, matches no entry.
  std::uint64_t next_id = 1;
};

Subscription::Subscription(Subscription&& other) noexcept
    : registry_(std::move(other.registry_)), id_(std::exchange(other.id_, 0)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    // The handler held so far is removed first; once its id is overwritten, nothing could cancel
    // it.
    cancel();
    registry_ = std::move(other.registry_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void Subscription::cancel() {
  if (auto registry = registry_.lock()) registry->entries.erase(id_);
  registry_.reset();
  id_ = 0;
}

EventSubscriptions::EventSubscriptions() : registry_(std::make_shared<Subscription::Registry>()) {}

Subscription EventSubscriptions::add(SessionId session, std::string method, EventHandler handler) {
  const std::uint64_t id = registry_->next_id++;
  registry_->entries.emplace(
      id, Subscription::Registry::Entry{std::move(session), std::move(method),
                                        std::make_shared<const EventHandler>(std::move(handler))});
  return Subscription(registry_, id);
}

void EventSubscriptions::dispatch(const ProtocolEvent& event) {
  // The list may change under the handlers, and its owner may go with them.
  const std::shared_ptr<Subscription::Registry> registry = registry_;
  // With handlers 1 and 2 listening, if 1 cancels 2 and adds 3, 2 is skipped and 3 waits for the
  // next event.
  std::vector<std::uint64_t> listening;
  for (const auto& [id, entry] : registry->entries) {
    if (entry.method == event.method && entry.session == event.session) listening.push_back(id);
  }
  for (std::uint64_t id : listening) {
    auto found = registry->entries.find(id);
    if (found == registry->entries.end()) continue;
    const std::shared_ptr<const EventHandler> handler = found->second.handler;
    (*handler)(event.params);
  }
}

}  // namespace velomir::shell::chromium
