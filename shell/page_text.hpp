// Text a page chose (its title) where the shell shows it beside text of its own (a
// host): the page's text is isolated, so it can never reorder or hide what stands next
// to it.
#pragma once

#include <string>
#include <string_view>

namespace velomir::shell {

// `utf8` wrapped in U+2068 FIRST STRONG ISOLATE … U+2069 POP DIRECTIONAL ISOLATE, after
// dropping every character that could end the isolate early or act beyond it: C0 and C1
// controls, the bidi embedding, override and isolate controls (U+202A–U+202E,
// U+2066–U+2069) and the other deprecated or annotation format controls (U+206A–U+206F,
// U+FFF9–U+FFFB). Line, paragraph and segment separators become a space, so words stay
// apart. Bytes that aren't UTF-8 become U+FFFD, one for each maximal ill-formed part.
// The bidi marks (U+200E, U+200F, U+061C) stay: to the bidi algorithm they are letters,
// whose effect ends at the isolate, and right-to-left titles need them to place their
// punctuation. Empty when nothing is left to show.
std::string isolate_page_text(std::string_view utf8);

}  // namespace velomir::shell
