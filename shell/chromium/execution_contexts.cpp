/*
 * Keeps a map of live script contexts by number, filled and emptied from Chromium's announcements
 * and searched by number or by frame and world. Messages with missing or mistyped fields are
 * tolerated: without an integer number they change nothing, and other fields fall back to empty or
 * false.
 */
#include "shell/chromium/execution_contexts.hpp"

#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium {

namespace {

// Accepts only JSON integers: 7 is read, while 7.0 and "7" give nothing.
std::optional<std::int64_t> integer_field(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return std::nullopt;
  auto found = object.find(name);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<std::int64_t>();
}

}  // namespace

void ExecutionContexts::created(const nlohmann::json& params) {
  const nlohmann::json& context = object_field(params, "context");
  std::optional<std::int64_t> id = integer_field(context, "id");
  if (!id) return;
  const nlohmann::json& aux = object_field(context, "auxData");
  auto is_default = aux.find("isDefault");
  ExecutionContext entry{*id,
                         string_field(context, "uniqueId"),
                         string_field(context, "origin"),
                         string_field(aux, "frameId"),
                         string_field(context, "name"),
                         is_default != aux.end() && is_default->is_boolean() && is_default->get<bool>()};
  // A default world has the frame's name at most, never a world of ours.
  if (entry.is_default) entry.world_name.clear();
  // Assignment replaces an entry whose number is used again, so the newest announcement wins.
  contexts_[*id] = std::move(entry);
}

void ExecutionContexts::destroyed(const nlohmann::json& params) {
  std::optional<std::int64_t> id = integer_field(params, "executionContextId");
  if (!id) return;
  auto found = contexts_.find(*id);
  if (found == contexts_.end()) return;
  // A newer context of another process may carry the number already.
  const std::string unique_id = string_field(params, "executionContextUniqueId");
  // If 5 now belongs to a context with another unique id, a late message about the old 5 leaves it
  // alone. Without a unique id the number alone decides.
  if (!unique_id.empty() && unique_id != found->second.unique_id) return;
  contexts_.erase(found);
}

const ExecutionContext* ExecutionContexts::find(std::int64_t id) const {
  auto found = contexts_.find(id);
  // The pointer leads into the map and is good only until that entry is erased or the map cleared.
  return found == contexts_.end() ? nullptr : &found->second;
}

const ExecutionContext* ExecutionContexts::of_frame(const std::string& frame_id, const std::string& world_name) const {
  for (const auto& [id, context] : contexts_) {
    if (context.frame_id != frame_id) continue;
    // An empty name selects the default world; a given name never matches a default one.
    if (world_name.empty() ? context.is_default : (!context.is_default && context.world_name == world_name)) {
      return &context;
    }
  }
  return nullptr;
}

}  // namespace velomir::shell::chromium
