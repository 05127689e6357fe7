// Writes the seed corpora of the URL Pattern fuzzers from urlpatterntestdata.json, in the
// input formats of url_pattern_string_fuzzer and url_pattern_dict_fuzzer.
// Usage: url_pattern_fuzz_seed_writer <wpt-dir> <out-dir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "url/url_pattern_wpt_data.hpp"

namespace {

void write_seed(const std::filesystem::path& dir, std::size_t& counter, const std::string& text) {
  char name[32];
  std::snprintf(name, sizeof name, "seed-%05zu", counter++);
  std::ofstream(dir / name, std::ios::binary) << text;
}

std::string first_string_input(const nlohmann::json& entry) {
  if (!entry.contains("inputs")) return "";
  for (const auto& input : entry["inputs"]) {
    if (input.is_string()) return input.get<std::string>();
  }
  return "";
}

// Presence bits, then the nine members separated by U+001F, then the URL to match.
std::string dict_seed(const nlohmann::json& init, bool ignore_case, const std::string& url) {
  static const char* kMembers[] = {"protocol", "username", "password", "hostname", "port",
                                   "pathname", "search",   "hash",     "baseURL"};
  unsigned present = ignore_case ? (1u << 9) : 0u;
  std::string fields;
  for (unsigned i = 0; i < 9; ++i) {
    if (i > 0) fields += '\x1f';
    if (init.contains(kMembers[i]) && init[kMembers[i]].is_string()) {
      present |= 1u << i;
      fields += init[kMembers[i]].get<std::string>();
    }
  }
  std::string seed;
  seed += static_cast<char>(present & 0xFF);
  seed += static_cast<char>(present >> 8);
  return seed + fields + '\x1f' + url;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " <wpt-dir> <out-dir>\n";
    return 2;
  }
  const std::filesystem::path out = argv[2];
  const std::filesystem::path strings = out / "url_pattern_string_fuzzer";
  const std::filesystem::path dicts = out / "url_pattern_dict_fuzzer";
  std::filesystem::create_directories(strings);
  std::filesystem::create_directories(dicts);
  const nlohmann::json data = velomir::url::wpt::load_urlpattern_test_data(argv[1]);
  if (!data.is_array()) {
    std::cerr << "cannot read urlpatterntestdata.json in " << argv[1] << "\n";
    return 1;
  }
  std::size_t string_count = 0;
  std::size_t dict_count = 0;
  for (const auto& entry : data) {
    if (!entry.is_object() || !entry.contains("pattern")) continue;
    const auto& args = entry["pattern"];
    const std::string url = first_string_input(entry);
    bool ignore_case = false;
    for (const auto& arg : args) {
      if (arg.is_object() && arg.value("ignoreCase", false)) ignore_case = true;
    }
    if (!args.empty() && args[0].is_string()) {
      const std::string base = args.size() > 1 && args[1].is_string() ? args[1].get<std::string>()
                                                                      : std::string();
      write_seed(strings, string_count, args[0].get<std::string>() + "\n" + base + "\n" + url);
    } else {
      write_seed(dicts, dict_count,
                 dict_seed(args.empty() ? nlohmann::json::object() : args[0], ignore_case, url));
    }
  }
  std::cout << "wrote " << string_count << " string and " << dict_count
            << " dictionary URL Pattern seeds\n";
  return 0;
}
