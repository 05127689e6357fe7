// The script contexts of one page target as Chromium announced them (Runtime domain):
// which frame and world each is, and the origin Chromium gives its document. A call
// from a page is judged by these, never by anything the page says about itself.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velomir::shell::chromium {

struct ExecutionContext {
  std::int64_t id = 0;    // the session's number for it (another process may reuse it)
  std::string unique_id;  // unique across processes: where an answer is sent
  std::string origin;     // as Chromium serializes the document's origin
  std::string frame_id;
  std::string world_name;  // "" for a page's own (main) world
  bool is_default = false;  // the page's own world of its frame
};

class ExecutionContexts {
 public:
  // Runtime.executionContextCreated, executionContextDestroyed, executionContextsCleared.
  void created(const nlohmann::json& params);
  void destroyed(const nlohmann::json& params);
  void cleared() { contexts_.clear(); }

  // The live context with this number (a bindingCalled's executionContextId).
  const ExecutionContext* find(std::int64_t id) const;
  // The live context of `frame_id` in the page's own world, or in the world named so.
  const ExecutionContext* of_frame(const std::string& frame_id, const std::string& world_name = "") const;

 private:
  std::map<std::int64_t, ExecutionContext> contexts_;
};

}  // namespace velomir::shell::chromium
