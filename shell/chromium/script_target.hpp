// A target whose scripts a window watches, on a flatten-mode session of its own: the
// window's page, or a frame of another site that Chromium runs in a process of its own
// (an out-of-process frame), which the page's own session doesn't reach.
#pragma once

#include <string>
#include <vector>

#include "shell/chromium/event_subscriptions.hpp"
#include "shell/chromium/execution_contexts.hpp"
#include "shell/chromium/protocol_message.hpp"

namespace velomir::shell::chromium {

struct ScriptTarget {
  SessionId session;
  std::string target_id;
  // The window's page: its main frame is the window's top document.
  bool is_page = false;
  ExecutionContexts contexts;
  std::vector<Subscription> subscriptions;
};

}  // namespace velomir::shell::chromium
