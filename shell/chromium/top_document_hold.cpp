#include "shell/chromium/top_document_hold.hpp"

#include "shell/builtin.hpp"
#include "shell/chromium/builtin_pages.hpp"
#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/engine_launch.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/chromium/top_document_hold_rule.hpp"
#include "url/url_kinds.hpp"

namespace velomir::shell::chromium {

struct TopDocumentHold {
  HoldExceptions asked;    // what the newest script lets through
  HoldExceptions held_by;  // what every script in place lets through: the oldest's
  std::string script_id;   // the newest script
  bool replacing = false;
  bool again = false;      // asked for more while a replacement was under way
};

namespace {

void fail_unheld(ChromiumWindow& window) {
  auto app = window.chromium_app();
  if (window.rules().single_instance_role && app) {
    app->fail_engine("the window's top documents can't be held", 101);
  } else if (window.devtools) {
    window.devtools->send("Target.closeTarget", {{"targetId", window.target_id}}, [](Result<nlohmann::json>) {});
  }
}

// Puts the script for what is asked in place of the one there. The new one is in before
// the old one goes, so no document starts without one; until the old one has gone,
// documents are held as it holds them.
void replace_script(ChromiumWindow& window, const std::shared_ptr<TopDocumentHold>& hold) {
  if (hold->replacing) {
    hold->again = true;
    return;
  }
  hold->replacing = true;
  const HoldExceptions asked = hold->asked;
  const nlohmann::json params = {{"source", top_document_hold_script(asked)}, {"worldName", kHoldWorld}};
  auto finished = [weak = window.self, hold, asked]() {
    hold->held_by = asked;
    hold->replacing = false;
    std::shared_ptr<ChromiumWindow> window = weak.lock();
    if (hold->again && window && !window->closed) {
      hold->again = false;
      replace_script(*window, hold);
    }
  };
  window.send("Page.addScriptToEvaluateOnNewDocument", params,
              [weak = window.self, hold, finished](Result<nlohmann::json> answer) {
                std::shared_ptr<ChromiumWindow> window = weak.lock();
                if (!window || window->closed) return;
                if (!answer) {
                  hold->replacing = false;
                  if (hold->script_id.empty()) fail_unheld(*window);
                  return;
                }
                std::string old = std::move(hold->script_id);
                hold->script_id = string_field(*answer, "identifier");
                if (old.empty()) return finished();
                window->send("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", old}},
                             [finished](Result<nlohmann::json>) { finished(); });
              });
}

// The window shows `address`: the blobs of its origin are let through from now on when
// the window's rules admit them.
void let_blobs_of(ChromiumWindow& window, const std::shared_ptr<TopDocumentHold>& hold, const std::string& address) {
  Result<url::Url> page = url::parse(address);
  // The built-in pages make no blob pages; their origin is left out, also because the
  // start page sets off to the web app at once, to another renderer.
  if (!page || !url::is_http_or_https(*page) || is_builtin_origin(*page, kBuiltinPagesOrigin)) return;
  const std::string origin = page->origin().serialize();
  if (hold->asked.blob_origins.count(origin) != 0) return;
  Result<url::Url> blob = url::parse("blob:" + origin + "/");
  if (!blob || window.decide(*blob) != NavigationDecision::kAdmit) return;
  hold->asked.blob_origins.insert(origin);
  replace_script(window, hold);
}

}  // namespace

std::shared_ptr<TopDocumentHold> hold_top_documents(ChromiumWindow& window) {
  auto hold = std::make_shared<TopDocumentHold>();
  auto app = window.chromium_app();
  if (app && app->engine) hold->asked.blank_page = app->engine->blank_page;
  hold->held_by.blank_page = hold->asked.blank_page;
  replace_script(window, hold);
  // At the commit, when the window's navigation is over, rather than while Chromium may
  // be moving the page to another renderer.
  window.subscribe("Page.frameNavigated", [&window, hold](const nlohmann::json& params) {
    const nlohmann::json& frame = object_field(params, "frame");
    if (!frame.contains("parentId") && string_field(frame, "id") == window.target_id) {
      let_blobs_of(window, hold, string_field(frame, "url"));
    }
  });
  return hold;
}

bool was_held(const TopDocumentHold& hold, const std::string& text, const url::Url& address) {
  return is_held_at_top(text, address, hold.held_by);
}

}  // namespace velomir::shell::chromium
