// The page's bridge object on Chromium: the same page API as on every engine
// (`window.__VELOMIR__.invoke(command, args)`), carried by a Runtime binding instead of
// a request, so the caller's origin is the one Chromium gives its script context.
#pragma once

#include <string>
#include <string_view>

namespace velomir::shell::chromium {

// The binding the bridge object calls. The bridge script takes it away from the page
// before the page's own scripts run.
inline constexpr std::string_view kBridgeBinding = "__velomirBridge";
// The function of the page's world that takes an answer. Only answers carrying the
// document's secret token (which no page script can read) settle a call.
inline constexpr std::string_view kAnswerHook = "__velomirAnswer";

// The script that puts `window.__VELOMIR__` into a page, before its own scripts. A call
// reaches the binding as JSON text: {"token", "id", "command", and "json" (the JSON
// arguments) or "bytes" (raw bytes), both percent-encoded as the bridge's argument
// headers are, within the bridge's limit}.
std::string bridge_script();

// The script that settles call `id` of the document with `token`: its answer `value`,
// resolving when `ok`, rejecting otherwise.
std::string answer_script(const std::string& token, long long id, bool ok, const std::string& value_json);

}  // namespace velomir::shell::chromium
