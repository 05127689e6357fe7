/*
 * Chooses at most one spelling dictionary per language, in the order the user named the languages.
 * Names become normalised tags, tags are reduced to languages, and each language then takes a
 * dictionary matching one of its tags or, failing that, a regional one. A language with neither is
 * left out.
 */
#include "shell/spelling_languages.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace velomir::shell {

namespace {

// "nl_be.UTF-8@euro" → "nl_BE", as dictionaries are named; "" for a name of no language.
std::string tag_of(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return "";
  std::string tag(name);
  const std::size_t region = tag.find_first_of("_-");
  if (region == 0) return "";
  for (std::size_t i = 0; i < tag.size(); ++i) {
    const auto c = static_cast<unsigned char>(tag[i]);
    // Without a separator, region is npos, so the whole name is lowercased: "NL" gives "nl".
    // Otherwise the part after it is uppercased.
    if (i == region) {
      tag[i] = '_';
    } else {
      tag[i] = static_cast<char>(i < region ? std::tolower(c) : std::toupper(c));
    }
  }
  return tag;
}

std::string language_of(std::string_view tag) { return std::string(tag.substr(0, tag.find('_'))); }

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// A dictionary of `language` for one of its regions: the language's own region first.
std::string regional_dictionary(const std::string& language, const std::vector<std::string>& dictionaries) {
  // "nl" gives "nl_NL". "en" gives "en_EN"; if that isn't listed, the alphabetically first region
  // wins, so en_AU comes before en_GB whatever the list's order.
  std::string own_region = language + "_";
  for (char c : language) own_region += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (contains(dictionaries, own_region)) return own_region;
  std::string first;
  for (const std::string& dictionary : dictionaries) {
    if (dictionary != language && language_of(dictionary) == language && (first.empty() || dictionary < first)) {
      first = dictionary;
    }
  }
  return first;
}

}  // namespace

std::vector<std::string> spelling_languages(const std::vector<std::string>& language_names,
                                            const std::vector<std::string>& dictionaries) {
  std::vector<std::string> tags;
  for (const std::string& name : language_names) {
    std::string tag = tag_of(name);
    if (!tag.empty() && !contains(tags, tag)) tags.push_back(std::move(tag));
  }
  // Added last, so it ranks behind the user's languages; if its language was already named, the
  // loop below keeps the earlier place.
  tags.emplace_back(kAlwaysCheckedLanguage);

  std::vector<std::string> languages;  // in the order the user named them
  for (const std::string& tag : tags) {
    std::string language = language_of(tag);
    if (!contains(languages, language)) languages.push_back(std::move(language));
  }

  std::vector<std::string> chosen;
  for (const std::string& language : languages) {
    std::string dictionary;
    // An exact match on any of the language's tags beats the regional fallback: for nl_BE then
    // nl_NL, with only nl_NL installed, this finds nl_NL.
    for (const std::string& tag : tags) {
      if (language_of(tag) == language && contains(dictionaries, tag)) {
        dictionary = tag;
        break;
      }
    }
    if (dictionary.empty()) dictionary = regional_dictionary(language, dictionaries);
    if (!dictionary.empty()) chosen.push_back(std::move(dictionary));
  }
  return chosen;
}

}  // namespace velomir::shell
