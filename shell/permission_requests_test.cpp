// Which permission requests are refused, answered from memory or asked, and how the
// asked ones wait for the user: one question at a time, one answer per origin and kind
// for the whole of a page load.
#include "shell/permission_requests.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velomir::shell {
namespace {

constexpr char kServer[] = "https://app.example.nl";

TEST(PagePermissionRules, OnlyAdmittedPagesAreAsked) {
  PermissionStore store;
  store.remember(kServer, PermissionKind::camera, true);
  store.remember(kServer, PermissionKind::microphone, false);
  struct Case {
    const char* page;
    PermissionKind kind;
    bool admitted;  // what the window says of the page
    PermissionAction expected;
  };
  const Case cases[] = {
      {"https://app.example.nl/app/", PermissionKind::geolocation, true, PermissionAction::ask},
      {"https://app.example.nl/app/", PermissionKind::camera, true, PermissionAction::allow},
      {"https://app.example.nl/app/", PermissionKind::microphone, true, PermissionAction::deny},
      {"https://app.example.nl/app/", PermissionKind::camera_and_microphone, true, PermissionAction::ask},
      // Answers are per origin.
      {"https://other.example.nl/", PermissionKind::camera, true, PermissionAction::ask},
      // Not admitted: refused without asking, whatever was remembered.
      {"https://app.example.nl/app/", PermissionKind::geolocation, false, PermissionAction::deny},
      {"https://app.example.nl/app/", PermissionKind::camera, false, PermissionAction::deny},
      // The built-in start page is refused even where the window would admit it.
      {"velomir://localhost/index.html", PermissionKind::geolocation, true, PermissionAction::deny},
      {"velomir://localhost/", PermissionKind::camera, true, PermissionAction::deny},
      {"velomir://localhost/index.html", PermissionKind::clipboard_read, false, PermissionAction::deny},
      // No origin to ask for, or to remember an answer by.
      {"about:blank", PermissionKind::geolocation, true, PermissionAction::deny},
      {"data:text/html,<p>", PermissionKind::camera, true, PermissionAction::deny},
      {"", PermissionKind::geolocation, true, PermissionAction::deny},
      {"no address", PermissionKind::geolocation, true, PermissionAction::deny},
      // Notifications stay with the engine; unknown requests are refused.
      {"https://app.example.nl/app/", PermissionKind::notification, true, PermissionAction::engine_default},
      {"velomir://localhost/index.html", PermissionKind::notification, false,
       PermissionAction::engine_default},
      {"https://app.example.nl/app/", PermissionKind::other, true, PermissionAction::deny},
  };
  for (const Case& c : cases) {
    PageCheck admitted = [&](const url::Url&) { return c.admitted; };
    PermissionDecision decision = decide_permission(c.kind, c.page, admitted, store);
    EXPECT_EQ(decision.action, c.expected)
        << permission_name(c.kind) << " from " << c.page << " admitted " << c.admitted;
  }
  // A window without a check admits no page.
  EXPECT_EQ(decide_permission(PermissionKind::geolocation, "https://app.example.nl/app/", PageCheck(), store)
                .action,
            PermissionAction::deny);
}

TEST(PagePermissionRules, TheQuestionIsForThePagesOrigin) {
  PageCheck admitted = [](const url::Url&) { return true; };
  PermissionStore store;
  store.remember(kServer, PermissionKind::camera, true);
  EXPECT_EQ(decide_permission(PermissionKind::geolocation, "https://app.example.nl/app/?x#y", admitted, store).origin,
            kServer);
  EXPECT_EQ(decide_permission(PermissionKind::camera, "https://app.example.nl/other", admitted, store).origin,
            kServer);
  EXPECT_EQ(decide_permission(PermissionKind::geolocation, "http://127.0.0.1:8080/app/", admitted, store).origin,
            "http://127.0.0.1:8080");
}

// The engine's handle of a request: move-only, like a reference the engine counts.
struct Ticket {
  explicit Ticket(int id) : id(id) {}
  Ticket(Ticket&&) = default;
  Ticket& operator=(Ticket&&) = default;
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  int id;
};

constexpr char kA[] = "https://a.example";
constexpr char kB[] = "https://b.example";

struct Step {
  enum class Op { request, allow, deny, abandon, new_page } op;
  int id = 0;
  const char* origin = "";
  PermissionKind kind = PermissionKind::geolocation;
};

Step request(int id, const char* origin, PermissionKind kind) { return {Step::Op::request, id, origin, kind}; }
const Step kAllow{Step::Op::allow};
const Step kDeny{Step::Op::deny};
const Step kAbandon{Step::Op::abandon};
const Step kNewPage{Step::Op::new_page};

// Runs `steps` on a window's queue and says what happened, in order: "ask <origin>
// <kind>" for each question put to the user, "allow <id>" or "deny <id>" for each
// request settled, "stale" when a new page found a question open.
std::vector<std::string> run(const std::vector<Step>& steps) {
  std::vector<std::string> log;
  PermissionRequests<Ticket> requests(
      [&](Ticket& ticket, bool allowed) { log.push_back((allowed ? "allow " : "deny ") + std::to_string(ticket.id)); },
      [&](const PermissionQuestion& question) {
        log.push_back("ask " + question.origin + " " + std::string(permission_name(question.kind)));
      });
  for (const Step& step : steps) {
    switch (step.op) {
      case Step::Op::request:
        requests.add({step.origin, step.kind}, Ticket(step.id));
        break;
      case Step::Op::allow:
        requests.answer(true);
        break;
      case Step::Op::deny:
        requests.answer(false);
        break;
      case Step::Op::abandon:
        requests.abandon();
        break;
      case Step::Op::new_page:
        if (requests.new_page()) log.push_back("stale");
        break;
    }
  }
  return log;
}

TEST(PagePermissionRequests, OneQuestionAtATimeAndOneAnswerPerOriginAndKind) {
  using K = PermissionKind;
  const std::string askA = std::string("ask ") + kA + " geolocation";
  const std::string askAcam = std::string("ask ") + kA + " camera";
  const std::string askB = std::string("ask ") + kB + " geolocation";
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"one request, one question", {request(1, kA, K::geolocation), kAllow}, {askA, "allow 1"}},
      {"the same origin and kind join the open question",
       {request(1, kA, K::geolocation), request(2, kA, K::geolocation), request(3, kA, K::geolocation), kDeny},
       {askA, "deny 1", "deny 2", "deny 3"}},
      {"an answer holds for the rest of the page load",
       {request(1, kA, K::geolocation), kAllow, request(2, kA, K::geolocation), request(3, kA, K::geolocation)},
       {askA, "allow 1", "allow 2", "allow 3"}},
      {"another kind waits its turn",
       {request(1, kA, K::geolocation), request(2, kA, K::camera), kAllow, kDeny},
       {askA, "allow 1", askAcam, "deny 2"}},
      {"another origin is another question, and keeps its own answer",
       {request(1, kA, K::geolocation), request(2, kB, K::geolocation), kDeny, kAllow,
        request(3, kA, K::geolocation), request(4, kB, K::geolocation)},
       {askA, "deny 1", askB, "allow 2", "deny 3", "allow 4"}},
      {"requests join a question that waits, too",
       {request(1, kA, K::geolocation), request(2, kA, K::camera), request(3, kB, K::geolocation),
        request(4, kA, K::camera), kAllow, kAllow, kDeny},
       {askA, "allow 1", askAcam, "allow 2", "allow 4", askB, "deny 3"}},
      {"a new page load asks again",
       {request(1, kA, K::geolocation), kAllow, kNewPage, request(2, kA, K::geolocation), kDeny},
       {askA, "allow 1", askA, "deny 2"}},
      // The question closed by the load is no refusal of the next page's request.
      {"a new page load refuses what the last one still asked",
       {request(1, kA, K::geolocation), request(2, kA, K::geolocation), request(3, kA, K::camera), kNewPage,
        request(4, kA, K::geolocation)},
       {askA, "deny 1", "deny 2", "deny 3", "stale", askA}},
      {"a question gone unanswered refuses, and asks nothing more",
       {request(1, kA, K::geolocation), request(2, kA, K::camera), kAbandon, request(3, kA, K::geolocation)},
       {askA, "deny 1", "deny 3"}},
      {"an answer without a question does nothing",
       {kAllow, kDeny, kAbandon, kNewPage, request(1, kA, K::geolocation)},
       {askA}},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.steps), c.expected) << c.name;
}

TEST(PagePermissionRequests, ARequestMadeWhileOthersAreSettledTakesTheirAnswer) {
  std::vector<std::string> log;
  PermissionRequests<Ticket>* queue = nullptr;
  PermissionRequests<Ticket> requests(
      [&](Ticket& ticket, bool allowed) {
        log.push_back((allowed ? "allow " : "deny ") + std::to_string(ticket.id));
        // The engine asks again while it hears the first answer.
        if (ticket.id == 1) queue->add({kA, PermissionKind::geolocation}, Ticket(10));
      },
      [&](const PermissionQuestion& question) { log.push_back("ask " + question.origin); });
  queue = &requests;
  requests.add({kA, PermissionKind::geolocation}, Ticket(1));
  requests.add({kA, PermissionKind::geolocation}, Ticket(2));
  requests.add({kB, PermissionKind::geolocation}, Ticket(3));
  ASSERT_NE(requests.asking(), nullptr);
  EXPECT_EQ(*requests.asking(), (PermissionQuestion{kA, PermissionKind::geolocation}));
  requests.answer(true);
  EXPECT_EQ(log, (std::vector<std::string>{std::string("ask ") + kA, "allow 1", "allow 10", "allow 2",
                                           std::string("ask ") + kB}));
  ASSERT_NE(requests.asking(), nullptr);
  EXPECT_EQ(*requests.asking(), (PermissionQuestion{kB, PermissionKind::geolocation}));
}

}  // namespace
}  // namespace velomir::shell
