// The key under which a command is granted: the form in which the script bridge names it.
#pragma once

#include <string>
#include <string_view>

namespace velomir::shell::acl {

// An application command is keyed by its plain name ("connect"); a command of a shell
// service or plug-in by "plugin:" + owner + "|" + command ("plugin:opener|open_url").
std::string command_key(std::string_view owner, std::string_view command);

}  // namespace velomir::shell::acl
