// What the system's default handler is given for an address handed off to it.
#pragma once

#include <string>

#include "url/url.hpp"

namespace velomir::shell {

// The URL itself, except that a mail address loses the fields that would attach files.
std::string handoff_address(const url::Url& target);

}  // namespace velomir::shell
