// The built-in context: everything the shell is given at start besides the app's
// registrations. Built once, before the shell, and read-only afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velomir::shell {

namespace acl {
class PermissionRegistry;
}
class AssetTable;

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;
};

// The compiled-in configuration record. The shell reads product_name, version,
// identifier, with_global_bridge and content_security_policy; the other fields (and
// PackageInfo's authors and package_name) are read by nothing here and stay only to
// document the record as it is compiled in, with its values under test.
struct Config {
  std::string product_name;
  std::string main_binary_name;
  std::string version;
  std::string identifier;
  bool with_global_bridge = false;
  bool freeze_prototype = false;
  std::string interaction_pattern;
  std::string content_security_policy;
  bool modify_asset_policy = true;
  std::string frontend_dist;
  std::vector<std::string> icons;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// RGBA, 4 bytes a pixel, rows top to bottom.
struct Icon {
  std::vector<unsigned char> rgba;
  int width = 0;
  int height = 0;
};

struct Context {
  Config config;
  PackageInfo package_info;
  std::optional<Icon> default_window_icon;
  std::shared_ptr<const AssetTable> assets;
  std::shared_ptr<acl::PermissionRegistry> permissions;
};

}  // namespace velomir::shell
