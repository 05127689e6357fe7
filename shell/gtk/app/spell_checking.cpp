#include "shell/gtk/app/spell_checking.hpp"

#include <enchant.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/spelling_languages.hpp"

namespace velomir::shell::gtk {

namespace {

struct BrokerFree {
  void operator()(EnchantBroker* broker) const { enchant_broker_free(broker); }
};

// The engine checks through Enchant, so Enchant's own list is what the engine can load:
// every provider (Hunspell, Aspell, …) and the user's own dictionaries. Listing reads
// no dictionary.
std::vector<std::string> installed_dictionaries() {
  std::vector<std::string> tags;
  std::unique_ptr<EnchantBroker, BrokerFree> broker(enchant_broker_init());
  if (!broker) return tags;
  enchant_broker_list_dicts(
      broker.get(),
      [](const char* const tag, const char* const, const char* const, const char* const, void* data) {
        if (tag) static_cast<std::vector<std::string>*>(data)->emplace_back(tag);
      },
      &tags);
  return tags;
}

// LANGUAGE, LC_ALL, LC_MESSAGES and LANG, as the user's interface languages are found.
std::vector<std::string> locale_language_names() {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name) names.emplace_back(*name);
  return names;
}

void check_spelling_now(WebKitWebContext* context) {
  const std::vector<std::string> languages = spelling_languages(locale_language_names(), installed_dictionaries());
  // With no languages the engine would pick a dictionary of its own choosing.
  if (languages.empty()) return;
  std::vector<const gchar*> list;
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace

void enable_spell_checking(WebKitWebContext* context) {
  // Loading a dictionary holds the main thread for some 45 ms (Dutch, on this machine):
  // once the loop is idle it overlaps the web process's start instead of delaying it.
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) {
        check_spelling_now(static_cast<WebKitWebContext*>(data));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(context), g_object_unref);
}

}  // namespace velomir::shell::gtk
