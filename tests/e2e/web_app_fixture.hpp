// A server web app whose page makes bridge calls when the test tells it to, and the
// velomir run connected to it.
//
// The page asks the server for its next step (GET /next-step, held open for a while so
// the page never needs a timer that the engine might slow down), waits for the step's
// condition on the page's own focus and visibility, makes the step's calls at once, and
// posts what it got back to /outcome. Nothing in the app is bypassed: every call goes
// through the real bridge from the real server origin.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/harness.hpp"

namespace velomir::e2e {

using Json = nlohmann::json;

// One bridge call of a step: {"command": name, "args": object}.
Json bridge_call(const std::string& command, Json args = Json::object());

class ScriptedWebApp {
 public:
  // `page_script` runs in the page before the driver starts; it may add functions to
  // window.velomirTest.actions, which a step names in "action". It can use
  // velomirTest.post(object) to report an event ({"event": name, ...}) and
  // velomirTest.settle(promise), which settles to {ok, value}.
  // `routes`, when given, adds the test's own routes (files to download, say) to the
  // same server before it starts.
  explicit ScriptedWebApp(std::string page_script = "",
                          std::function<void(httplib::Server&)> routes = {});
  ~ScriptedWebApp();
  ScriptedWebApp(const ScriptedWebApp&) = delete;
  ScriptedWebApp& operator=(const ScriptedWebApp&) = delete;

  // The server base to give velomir in VELOMIR_SERVER.
  std::string origin() const { return server_.origin(); }

  // Queues a step and returns its id. A step is an object with any of:
  //   "wait": {"focus": bool, "visibility": "visible" | "hidden"}: what the page waits
  //           for (up to 10 s) before its calls; the outcome's "held" says whether it came;
  //   "calls": [bridge_call(...), ...]: started together; answers in the same order;
  //   "action": name of a page action, awaited after the calls; its value is reported.
  int post(Json step);

  // The page's outcome of step `id`: {"id", "held", "facts": {"focus", "visibility"},
  // "answers": [{"ok": bool, "value": answer or rejection}], "value"}; null when it did
  // not come within `timeout`.
  Json outcome(int id, std::chrono::milliseconds timeout);

  // post + outcome.
  Json run(Json step, std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // Events the page reported, oldest first, with the given "event" name.
  std::vector<Json> events(const std::string& name) const;
  // Waits until at least `count` events of that name have come.
  bool wait_for_events(const std::string& name, std::size_t count, std::chrono::milliseconds timeout);

  // Launches velomir on `desktop` against this server and waits for the page to load
  // in its window (the start page connects, the window navigates to /app/).
  ::testing::AssertionResult launch(const Desktop& desktop, const Environment& extra = {});
  Process& velomir() { return *velomir_; }

 private:
  void serve(const std::string& page);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
  int next_id_ = 1;
  std::deque<Json> steps_;
  std::map<int, Json> outcomes_;
  std::vector<Json> events_;
  std::unique_ptr<Process> velomir_;
  // Last, so it stops (and its handlers end) before the state they use goes away.
  TestServer server_;
};

// One entry of an outcome's "answers": a fulfilled or a rejected promise.
Json fulfilled(Json value);
Json rejected(Json value);

}  // namespace velomir::e2e
