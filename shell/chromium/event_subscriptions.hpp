// Who listens to which protocol event: handlers by method and session, each held by a
// Subscription that ends it when dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/chromium/protocol_message.hpp"

namespace velomir::shell::chromium {

using EventHandler = std::function<void(const nlohmann::json& params)>;

class EventSubscriptions;

// One handler's place in the list; the handler is not called again once this is
// dropped or cancelled, even for an event being dispatched at that moment.
class Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel();

 private:
  friend class EventSubscriptions;
  struct Registry;
  Subscription(std::weak_ptr<Registry> registry, std::uint64_t id) : registry_(std::move(registry)), id_(id) {}

  std::weak_ptr<Registry> registry_;
  std::uint64_t id_ = 0;
};

class EventSubscriptions {
 public:
  EventSubscriptions();

  Subscription add(SessionId session, std::string method, EventHandler handler);
  // Calls the handlers of the event's method and session, in the order they subscribed.
  // Handlers may subscribe and cancel (themselves or others) while they run.
  void dispatch(const ProtocolEvent& event);

 private:
  std::shared_ptr<Subscription::Registry> registry_;
};

}  // namespace velomir::shell::chromium
