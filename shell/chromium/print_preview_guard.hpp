// A page's print() by the window's print rule (shell/page_activation.hpp) on Chromium:
// its print preview opens only when the window's activation allows a print, one at a
// time. Chromium asks nobody before it opens a preview; the preview is a target of its
// own (type "other", then a page at chrome://print/), which is closed the moment it
// shows when the rule says no, and the page's print() returns. Chromium doesn't say
// which window a preview belongs to: it is the focused window's, else the only one's.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/chromium/devtools_connection.hpp"

namespace velomir::shell::chromium {

struct ChromiumApp;
struct ChromiumWindow;

// True for the address of Chromium's print preview.
bool is_print_preview_address(const std::string& url);

class PrintPreviewGuard {
 public:
  explicit PrintPreviewGuard(ChromiumApp& app, DevToolsConnection& connection);
  PrintPreviewGuard(const PrintPreviewGuard&) = delete;
  PrintPreviewGuard& operator=(const PrintPreviewGuard&) = delete;

 private:
  void seen(const nlohmann::json& target_info);
  void gone(const std::string& target_id);
  // Closes the preview through its own page, as its cancel button does.
  void close(const std::string& target_id);
  std::shared_ptr<ChromiumWindow> printing_window() const;

  ChromiumApp& app_;
  DevToolsConnection& connection_;
  // Previews judged so far; those allowed, with the window whose print they are.
  std::set<std::string> judged_;
  std::map<std::string, std::weak_ptr<ChromiumWindow>> open_;
  // Sessions with refused previews, until each has gone.
  std::map<std::string, std::vector<Subscription>> closing_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace velomir::shell::chromium
