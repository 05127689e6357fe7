// Which languages the spelling of what the user types is checked in: the user's own
// languages and Dutch, the web app's language, as far as dictionaries for them exist.
#pragma once

#include <string>
#include <vector>

namespace velomir::shell {

// Dutch: checked whatever the locale says.
inline constexpr const char* kAlwaysCheckedLanguage = "nl";

// The dictionaries to check with, in the order of the user's languages, Dutch last
// unless the user named it: one per language, since each dictionary of a language would
// offer the same suggestions again.
//
// `language_names` are the locale's names, most preferred and most specific first, as
// GLib gives them ("nl_BE.UTF-8", "nl_BE", "nl.UTF-8", "nl", "C"): the codeset and
// modifier are ignored, and "C" and "POSIX" name no language. `dictionaries` are the
// tags of the installed dictionaries ("nl", "nl_NL", "en_US"). A language gets the first
// of its names with a dictionary; with none, a regional dictionary of the language
// (its own region, as in "de_DE", before others), since another region's spelling serves
// better than none.
std::vector<std::string> spelling_languages(const std::vector<std::string>& language_names,
                                            const std::vector<std::string>& dictionaries);

}  // namespace velomir::shell
