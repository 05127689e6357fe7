#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velomir::shell {

// The content type of a built-in file: a known image signature at the start of
// `body` decides first, then the extension of `requested_path` (the text after
// its last "."). An unrecognised extension gives "text/html", since a path
// without a known extension is answered by a fallback page. Extensions match
// case-sensitively, like the table's keys: "/START.JS" is served the start page
// document, and must not be labelled as a script.
std::string content_type_for(std::string_view requested_path, std::span<const unsigned char> body);

}  // namespace velomir::shell
