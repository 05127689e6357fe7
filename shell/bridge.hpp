// The script bridge's road from a page's request to a command's answer, the same for
// every engine: whether a script made the call, its head (method, host, command), who
// calls (the engine's origin for the caller, the calling window and its kind), whether
// the permission registry lets it call the command, its arguments, and then the
// command handler. Nothing a refused caller sent is decoded.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "shell/ipc.hpp"
#include "shell/shell.hpp"

namespace velomir::shell::detail {

struct AppCore;
struct WindowCore;

// A request to the bridge as the engine delivered it.
struct BridgeRequest {
  std::string_view method;
  std::string_view host;
  std::string_view path;
  ipc::ArgumentHeaders arguments;
};

// Who called, as the engine knows it; never what the page says.
struct BridgeCaller {
  // The origin the engine gives the calling document ("" when it gave none).
  std::string origin;
  // The web-view window whose page called; nullptr when the web view is in none.
  std::shared_ptr<WindowCore> window;
  // Whether the calling web view's top document is a built-in page.
  bool top_document_builtin = false;
};

// The origin the permission registry judges. A call without an origin is no page
// script's call; a built-in page counts as built-in only while it is the top document of
// its web view: a start page inside another site's frame gets nothing.
std::string judged_origin(const BridgeCaller& caller, std::string_view builtin_origin);

// Takes one call: every call is answered exactly once through `respond`, a refused one
// at once, on this thread.
void take_bridge_request(const std::shared_ptr<AppCore>& core, const BridgeRequest& request,
                         const BridgeCaller& caller, Responder::Sink respond);

// The same road for a call whose transport already named its command and carries its
// arguments as the bridge's argument headers do (after the method and host checks).
void take_bridge_call(const std::shared_ptr<AppCore>& core, std::string command,
                      const ipc::ArgumentHeaders& arguments, const BridgeCaller& caller,
                      Responder::Sink respond);

}  // namespace velomir::shell::detail
