// Writes the seed corpora of the URL fuzzers from the web-platform-tests data: every
// urltestdata.json input (alone, and as "<base>\n<input>") and every toascii.json host.
// Usage: url_fuzz_seed_writer <wpt-dir> <out-dir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

void write_seed(const std::filesystem::path& dir, std::size_t& counter, const std::string& text) {
  char name[32];
  std::snprintf(name, sizeof name, "seed-%05zu", counter++);
  std::ofstream(dir / name, std::ios::binary) << text;
}

bool read_json(const std::filesystem::path& path, nlohmann::json& out) {
  std::ifstream in(path);
  if (!in) return false;
  out = nlohmann::json::parse(in, nullptr, false);
  return !out.is_discarded() && out.is_array();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " <wpt-dir> <out-dir>\n";
    return 2;
  }
  const std::filesystem::path wpt = argv[1];
  const std::filesystem::path out = argv[2];
  const std::filesystem::path plain = out / "url_parse_fuzzer";
  const std::filesystem::path with_base = out / "url_parse_with_base_fuzzer";
  std::filesystem::create_directories(plain);
  std::filesystem::create_directories(with_base);

  nlohmann::json urls;
  nlohmann::json hosts;
  if (!read_json(wpt / "urltestdata.json", urls) || !read_json(wpt / "toascii.json", hosts)) {
    std::cerr << "cannot read the WPT data in " << wpt << "\n";
    return 1;
  }
  std::size_t plain_count = 0;
  std::size_t base_count = 0;
  for (const auto& entry : urls) {
    if (!entry.is_object()) continue;
    const std::string input = entry.at("input").get<std::string>();
    const std::string base = entry.value("base", nlohmann::json()).is_string()
                                 ? entry.at("base").get<std::string>()
                                 : std::string{};
    write_seed(plain, plain_count, input);
    write_seed(with_base, base_count, base + "\n" + input);
  }
  for (const auto& entry : hosts) {
    if (!entry.is_object()) continue;
    const std::string host = entry.at("input").get<std::string>();
    write_seed(plain, plain_count, "https://" + host + "/x");
    write_seed(with_base, base_count, "https://x/x\n//" + host + "/");
  }
  std::cout << "wrote " << plain_count << " + " << base_count << " seeds to " << out << "\n";
  return 0;
}
