#include "config/acl/tools/capability_json.hpp"

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace velomir::config::tools {
namespace {

using nlohmann::json;

Result<std::vector<std::string>> string_list(const json& value, std::string_view member) {
  if (!value.is_array()) return fail(std::string(member) + " must be an array of strings");
  std::vector<std::string> list;
  for (const auto& item : value) {
    if (!item.is_string()) return fail(std::string(member) + " must be an array of strings");
    list.push_back(item.get<std::string>());
  }
  return list;
}

Result<std::vector<json>> entry_list(const json& value, std::string_view member) {
  if (!value.is_array()) return fail(std::string(member) + " must be an array");
  return std::vector<json>(value.begin(), value.end());
}

Result<shell::acl::PermissionReference> reference_from(const json& value) {
  if (value.is_string()) return shell::acl::PermissionReference{value.get<std::string>(), {}};
  if (!value.is_object()) return fail("a permission must be a string or an object");
  shell::acl::PermissionReference reference;
  bool has_identifier = false;
  for (const auto& [key, member] : value.items()) {
    if (key == "identifier") {
      if (!member.is_string()) return fail("a permission identifier must be a string");
      reference.identifier = member.get<std::string>();
      has_identifier = true;
    } else if (key == "allow" || key == "deny") {
      auto entries = entry_list(member, key);
      if (!entries) return entries.error();
      if (!reference.scope) reference.scope.emplace();
      (key == "allow" ? reference.scope->allow : reference.scope->deny) = std::move(*entries);
    } else {
      return fail("unknown member " + key + " in a permission");
    }
  }
  if (!has_identifier) return fail("a permission object needs an identifier");
  return reference;
}

}  // namespace

Result<shell::acl::Capability> capability_from_json(std::string_view text) {
  json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return fail("not a JSON document");
  if (!document.is_object()) return fail("a capability must be a JSON object");

  shell::acl::Capability capability;
  bool has_identifier = false;
  for (const auto& [key, value] : document.items()) {
    if (key == "identifier" || key == "description") {
      if (!value.is_string()) return fail(key + " must be a string");
      (key == "identifier" ? capability.identifier : capability.description) =
          value.get<std::string>();
      has_identifier = has_identifier || key == "identifier";
    } else if (key == "local") {
      if (!value.is_boolean()) return fail("local must be true or false");
      capability.local = value.get<bool>();
    } else if (key == "remote_urls" || key == "windows" || key == "webviews" ||
               key == "platforms") {
      auto list = string_list(value, key);
      if (!list) return list.error();
      if (key == "remote_urls") capability.remote_urls = std::move(*list);
      if (key == "windows") capability.windows = std::move(*list);
      if (key == "webviews") capability.webviews = std::move(*list);
      if (key == "platforms") capability.platforms = std::move(*list);
    } else if (key == "permissions") {
      if (!value.is_array()) return fail("permissions must be an array");
      for (const auto& item : value) {
        auto reference = reference_from(item);
        if (!reference) return reference.error();
        capability.permissions.push_back(std::move(*reference));
      }
    } else {
      return fail("unknown member " + key + " in a capability");
    }
  }
  if (!has_identifier || capability.identifier.empty()) {
    return fail("a capability needs a non-empty identifier");
  }
  return capability;
}

}  // namespace velomir::config::tools
