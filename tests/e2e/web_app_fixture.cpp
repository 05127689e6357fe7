#include "tests/e2e/web_app_fixture.hpp"

#include <httplib.h>

#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {

namespace {

// How long GET /next-step is held when there is nothing to do. Short, so a held request
// ties up one server thread only briefly and the server can stop quickly.
constexpr auto kStepPoll = std::chrono::milliseconds(1500);

constexpr const char* kPageHead = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Scripted web app</title></head>
<body><h1>Scripted web app</h1>
<script>
)HTML";

constexpr const char* kTestHelpers = R"HTML(
window.velomirTest = (() => {
  const post = (body) => fetch('/outcome', {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
  const settle = (promise) => promise.then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }));
  return { post, settle, actions: {} };
})();
</script>
<script>
)HTML";

// Focus and visibility events wake the wait at once; the timer is only a fallback (the
// engine slows timers in hidden pages, which is why steps are not fetched by timers).
constexpr const char* kDriver = R"HTML(
</script>
<script>
(() => {
  const { post, settle } = window.velomirTest;
  const bridge = window.__VELOMIR__;
  const facts = () => ({ focus: document.hasFocus(), visibility: document.visibilityState });
  const holds = (wait) => Object.keys(wait).every((key) => facts()[key] === wait[key]);
  function until(wait) {
    return new Promise((resolve) => {
      if (holds(wait)) return resolve(true);
      const started = Date.now();
      const check = () => {
        if (holds(wait)) done(true);
        else if (Date.now() - started > 10000) done(false);
      };
      const timer = setInterval(check, 100);
      const done = (held) => {
        clearInterval(timer);
        window.removeEventListener('focus', check);
        window.removeEventListener('blur', check);
        document.removeEventListener('visibilitychange', check);
        resolve(held);
      };
      window.addEventListener('focus', check);
      window.addEventListener('blur', check);
      document.addEventListener('visibilitychange', check);
    });
  }
  async function run(step) {
    const outcome = { id: step.id };
    try {
      outcome.held = step.wait ? await until(step.wait) : true;
      outcome.facts = facts();
      outcome.answers = await Promise.all((step.calls || []).map(
          (call) => settle(bridge.invoke(call.command, call.args))));
      if (step.action) outcome.value = await window.velomirTest.actions[step.action](step);
    } catch (error) {
      outcome.error = String(error);
    }
    await post(outcome);
  }
  (async () => {
    // Ready once a click reaches the page.
    await pageOnScreen;
    await post({ event: 'ready', bridge: !!bridge });
    for (;;) {
      try {
        const response = await fetch('/next-step', { cache: 'no-store' });
        if (response.status === 200) await run(await response.json());
      } catch (_) {
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
    }
  })();
})();
</script>
</body></html>
)HTML";

}  // namespace

Json bridge_call(const std::string& command, Json args) {
  return Json{{"command", command}, {"args", std::move(args)}};
}

Json fulfilled(Json value) { return Json{{"ok", true}, {"value", std::move(value)}}; }
Json rejected(Json value) { return Json{{"ok", false}, {"value", std::move(value)}}; }

ScriptedWebApp::ScriptedWebApp(std::string page_script, std::function<void(httplib::Server&)> routes) {
  serve(std::string(kPageHead) + kPageOnScreen + kTestHelpers + page_script + kDriver);
  if (routes) routes(server_.http());
  server_.start();
}

ScriptedWebApp::~ScriptedWebApp() {
  // velomir first, so the page stops asking; then release held requests, or the server
  // could not stop.
  velomir_.reset();
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

void ScriptedWebApp::serve(const std::string& page) {
  httplib::Server& http = server_.http();
  http.Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  http.Get("/app/", [page](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(page, "text/html; charset=utf-8");
  });
  http.Get("/next-step", [this](const httplib::Request&, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kStepPoll, [this] { return closed_ || !steps_.empty(); });
    if (closed_ || steps_.empty()) {
      response.status = 204;
      return;
    }
    Json step = std::move(steps_.front());
    steps_.pop_front();
    response.set_header("Cache-Control", "no-store");
    response.set_content(step.dump(), "application/json");
  });
  http.Post("/outcome", [this](const httplib::Request& request, httplib::Response& response) {
    Json body = Json::parse(request.body, nullptr, false);
    {
      std::lock_guard lock(mutex_);
      if (body.is_object() && body.contains("id")) {
        const int id = body["id"].get<int>();  // before the move below
        outcomes_[id] = std::move(body);
      } else {
        events_.push_back(std::move(body));
      }
    }
    changed_.notify_all();
    response.status = 204;
  });
}

int ScriptedWebApp::post(Json step) {
  int id;
  {
    std::lock_guard lock(mutex_);
    id = next_id_++;
    step["id"] = id;
    steps_.push_back(std::move(step));
  }
  changed_.notify_all();
  return id;
}

Json ScriptedWebApp::outcome(int id, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return outcomes_.count(id) > 0; })) return Json();
  return outcomes_[id];
}

Json ScriptedWebApp::run(Json step, std::chrono::milliseconds timeout) {
  return outcome(post(std::move(step)), timeout);
}

std::vector<Json> ScriptedWebApp::events(const std::string& name) const {
  std::lock_guard lock(mutex_);
  std::vector<Json> found;
  for (const Json& event : events_) {
    if (event.is_object() && event.value("event", "") == name) found.push_back(event);
  }
  return found;
}

bool ScriptedWebApp::wait_for_events(const std::string& name, std::size_t count,
                                     std::chrono::milliseconds timeout) {
  return eventually([&] { return events(name).size() >= count; }, timeout);
}

::testing::AssertionResult ScriptedWebApp::launch(const Desktop& desktop, const Environment& extra) {
  Environment env = extra;
  env.emplace("VELOMIR_SERVER", origin());
  velomir_ = desktop.launch_velomir(env);
  if (!wait_for_events("ready", 1, std::chrono::seconds(40))) {
    return ::testing::AssertionFailure() << "the web app page did not load in velomir; its stderr:\n"
                                         << velomir_->stderr_text();
  }
  if (!events("ready").front().value("bridge", false)) {
    return ::testing::AssertionFailure() << "the web app page has no script bridge";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace velomir::e2e
