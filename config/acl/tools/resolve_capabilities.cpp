// Build step: resolves the application's capability files against its permission
// catalogue and writes the resulting grant table as C++ source. Only the grants go into
// the program; the capabilities' identifiers and descriptions stay behind.
//
// usage: velomir_resolve_capabilities <output.cpp> <function> <capability.json>...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "config/acl/app_permissions.hpp"
#include "config/acl/tools/capability_json.hpp"
#include "config/acl/tools/grant_table_source.hpp"
#include "shell/acl/resolver.hpp"

namespace {

bool read_file(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

// Written to a side file and renamed, so that a failed run never leaves a half table
// that a later build would take for finished.
bool write_file(const std::string& path, const std::string& text) {
  std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  return std::rename(partial.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: " << argv[0] << " <output.cpp> <function> <capability.json>...\n";
    return 2;
  }
  const auto catalogue = velomir::config::permission_catalogue();
  velomir::shell::acl::ResolvedGrants grants;
  for (int i = 3; i < argc; ++i) {
    std::string text;
    if (!read_file(argv[i], text)) {
      std::cerr << argv[i] << ": cannot read\n";
      return 1;
    }
    auto capability = velomir::config::tools::capability_from_json(text);
    if (!capability) {
      std::cerr << argv[i] << ": " << capability.error().message << "\n";
      return 1;
    }
    if (auto resolved = velomir::shell::acl::resolve_capability(catalogue, *capability, grants);
        !resolved) {
      std::cerr << argv[i] << ": " << resolved.error().message << "\n";
      return 1;
    }
  }
  if (!write_file(argv[1], velomir::config::tools::grant_table_source(grants, argv[2]))) {
    std::cerr << argv[1] << ": cannot write\n";
    return 1;
  }
  return 0;
}
