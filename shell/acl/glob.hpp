// Glob matching of window and web-view labels.
#pragma once

#include <string_view>

namespace velomir::shell::acl {

// Shell-style glob over bytes: "*" any run (also empty), "?" one byte, "[abc]", "[a-z]",
// "[!a]" / "[^a]" one byte of (or not of) a class, "\x" the byte x itself. Every other
// byte matches only itself, so "main" matches the label main and nothing else. A "["
// without a closing "]" is an ordinary byte.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace velomir::shell::acl
