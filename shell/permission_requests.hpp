// Pages' requests for location, camera, microphone and the like: what to do with each
// (refuse, answer from memory, or ask the user), and a window's queue of those that
// wait for the user. The engine's request objects are carried as they are: the queue
// only keeps them and hands each back once, with its answer.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/permission_kind.hpp"
#include "shell/permission_store.hpp"
#include "shell/shell.hpp"

namespace velomir::shell {

enum class PermissionAction {
  engine_default,  // left to the engine as before (Notification: refused by the engine)
  allow,
  deny,
  ask,
};

struct PermissionDecision {
  PermissionAction action;
  std::string origin;  // the page's serialized origin, for the question and its answer
};

// The rule: only pages the window admits ask, and then only until the user gave an
// answer to remember. `page_address` is the address of the window's top page, which is
// the one answerable (an engine may not say which frame asks; a frame of another origin
// asks only where the page's permissions policy lets it). Built-in pages, pages without
// an origin of their own and unknown kinds are refused without a question.
PermissionDecision decide_permission(PermissionKind kind, std::string_view page_address,
                                     const PageCheck& admitted, const PermissionStore& store);

// What the user is asked: may `origin` have `kind`?
struct PermissionQuestion {
  std::string origin;
  PermissionKind kind;

  bool operator==(const PermissionQuestion&) const = default;
};

// A window's requests that wait for the user: one question open at a time, the others
// waiting in order, one question per origin and kind. A request joins the question that
// asks, or will ask, the same; once answered, that answer settles the later requests of
// the same origin and kind until the window loads another page, so a burst costs one
// answer per kind. `Request` is the engine's handle of one request; it may be move-only.
template <class Request>
class PermissionRequests {
 public:
  // Gives one request its answer; called once per request.
  using Settle = std::function<void(Request& request, bool allowed)>;
  // Puts a question to the user; the answer comes back through answer(), or abandon()
  // when the question went away unanswered.
  using Ask = std::function<void(const PermissionQuestion& question)>;

  PermissionRequests(Settle settle, Ask ask) : settle_(std::move(settle)), ask_(std::move(ask)) {}
  PermissionRequests(const PermissionRequests&) = delete;
  PermissionRequests& operator=(const PermissionRequests&) = delete;

  // A request that `decide_permission` said to ask about.
  void add(PermissionQuestion question, Request request) {
    auto known = answered_.find(key(question));
    if (known != answered_.end()) {
      settle_(request, known->second);
      return;
    }
    if (asking_ && asking_->question == question) {
      asking_->requests.push_back(std::move(request));
      return;
    }
    for (Group& group : waiting_) {
      if (group.question == question) {
        group.requests.push_back(std::move(request));
        return;
      }
    }
    Group group{std::move(question), {}};
    group.requests.push_back(std::move(request));
    waiting_.push_back(std::move(group));
    ask_next();
  }

  // The open question, if any.
  const PermissionQuestion* asking() const { return asking_ ? &asking_->question : nullptr; }

  // The user's answer to the open question: it settles every request of that question,
  // holds for the rest of this page load, and the next question is asked.
  void answer(bool allowed) {
    if (close_question(allowed)) ask_next();
  }

  // The open question went away unanswered, with its window: refused, and no other
  // question is asked now.
  void abandon() { close_question(false); }

  // The window loads another page: earlier answers no longer hold, and what the last
  // page asked and nobody answered is refused (it is gone). True when a question was
  // open: its prompt is stale now and must go.
  bool new_page() {
    answered_.clear();
    std::optional<Group> open = std::exchange(asking_, std::nullopt);
    std::deque<Group> left = std::exchange(waiting_, {});
    if (open) settle(*open, false);
    for (Group& group : left) settle(group, false);
    return open.has_value();
  }

 private:
  struct Group {
    PermissionQuestion question;
    std::vector<Request> requests;
  };

  static std::pair<std::string, PermissionKind> key(const PermissionQuestion& question) {
    return {question.origin, question.kind};
  }

  // The state is brought up to date before any request is settled, so a request the
  // engine makes while one is being settled finds the answer already in force.
  bool close_question(bool allowed) {
    std::optional<Group> open = std::exchange(asking_, std::nullopt);
    if (!open) return false;
    answered_[key(open->question)] = allowed;
    settle(*open, allowed);
    return true;
  }

  void settle(Group& group, bool allowed) {
    for (Request& request : group.requests) settle_(request, allowed);
  }

  void ask_next() {
    if (asking_ || waiting_.empty()) return;
    asking_ = std::move(waiting_.front());
    waiting_.pop_front();
    // A copy: an answer given from inside ask_ would end the open question it refers to.
    PermissionQuestion question = asking_->question;
    ask_(question);
  }

  Settle settle_;
  Ask ask_;
  std::optional<Group> asking_;
  std::deque<Group> waiting_;
  std::map<std::pair<std::string, PermissionKind>, bool> answered_;  // during this page load
};

}  // namespace velomir::shell
