#include "app/commands/command_table.hpp"

#include "app/commands/command_args.hpp"
#include "app/commands/notifications.hpp"
#include "app/commands/printing.hpp"
#include "app/connect.hpp"

namespace velomir::app::commands {

namespace {

void answer(shell::Responder& responder, const Result<void>& result) {
  if (result) {
    responder.resolve(nullptr);
  } else {
    responder.reject(result.error().message);
  }
}

void reject_not_a_window(shell::Responder& responder) {
  responder.reject(std::string(shell::kNotAWebviewWindowError));
}

// Runs body(call) as a task on the worker pool; the call moves into the task.
template <class Body>
void run_as_task(const shell::AppHandle& app, shell::Invoke& call, Body body) {
  auto moved = std::make_shared<shell::Invoke>(std::move(call));
  app.spawn([app, moved, body = std::move(body)] { body(app, *moved); });
}

void notify_inline(const shell::AppHandle& app, shell::Invoke& call) {
  if (!call.window) return reject_not_a_window(call.responder);
  Result<std::string> title = string_argument(call.payload, "notify", "title");
  if (!title) return call.responder.reject(title.error().message);
  Result<std::string> body = string_argument(call.payload, "notify", "body");
  if (!body) return call.responder.reject(body.error().message);
  answer(call.responder, notify(app, *call.window, *title, *body));
}

}  // namespace

bool dispatch(const shell::AppHandle& app, shell::Invoke& call) {
  const std::string& name = call.command;
  if (name == "connect") {
    run_as_task(app, call, [](const shell::AppHandle& app, shell::Invoke& call) {
      // The start page passes "resume" only after a failed load of a web-app page; an
      // absent or unusable value means the web app's start address.
      std::optional<std::string> resume;
      if (const auto* args = std::get_if<shell::Json>(&call.payload)) {
        if (args->is_object() && args->contains("resume") && (*args)["resume"].is_string()) {
          resume = (*args)["resume"].get<std::string>();
        }
      }
      // The answer may come later, from the attempt this call joined.
      auto responder = std::make_shared<shell::Responder>(std::move(call.responder));
      connect(app, resume, [responder](const Result<void>& result) { answer(*responder, result); });
    });
  } else if (name == "enable_notifications") {
    run_as_task(app, call, [](const shell::AppHandle& app, shell::Invoke& call) {
      call.responder.resolve(enable_notifications(app));
    });
  } else if (name == "notify") {
    notify_inline(app, call);
  } else if (name == "print_page") {
    run_as_task(app, call, [](const shell::AppHandle&, shell::Invoke& call) {
      if (!call.window) return reject_not_a_window(call.responder);
      answer(call.responder, print_page(*call.window));
    });
  } else {
    return false;
  }
  return true;
}

}  // namespace velomir::app::commands
