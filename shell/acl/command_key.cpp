#include "shell/acl/command_key.hpp"

#include "shell/acl/catalogue.hpp"

namespace velomir::shell::acl {

std::string command_key(std::string_view owner, std::string_view command) {
  if (owner == kAppOwner) return std::string(command);
  std::string key = "plugin:";
  key.append(owner);
  key += '|';
  key.append(command);
  return key;
}

}  // namespace velomir::shell::acl
