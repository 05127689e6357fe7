// The generated source must rebuild exactly the table the resolver produced.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "config/acl/app_permissions.hpp"
#include "config/acl/tools/capability_json.hpp"
#include "shell/acl/resolver.hpp"

namespace velomir::config::test_data {
shell::acl::ResolvedGrants every_kind_of_grant();  // generated at build time
}

namespace velomir::config::tools {
namespace {

TEST(GeneratedGrantTable, EqualsTheTableResolvedAtRunTime) {
  std::ifstream in(VELOMIR_EVERY_KIND_OF_GRANT_JSON, std::ios::binary);
  ASSERT_TRUE(in) << VELOMIR_EVERY_KIND_OF_GRANT_JSON;
  std::ostringstream text;
  text << in.rdbuf();
  auto capability = capability_from_json(text.str());
  ASSERT_TRUE(capability.ok()) << capability.error().message;

  shell::acl::ResolvedGrants expected;
  auto resolved = shell::acl::resolve_capability(permission_catalogue(), *capability, expected);
  ASSERT_TRUE(resolved.ok()) << resolved.error().message;
  // The data must really use every part of the table, or this test proves little.
  ASSERT_FALSE(expected.denied_commands.empty());
  ASSERT_FALSE(expected.command_scopes.empty());
  ASSERT_FALSE(expected.global_scopes.empty());

  shell::acl::ResolvedGrants generated = test_data::every_kind_of_grant();
  EXPECT_EQ(generated, expected);
  // Equality compares patterns by text; the compiled patterns must work as well.
  const auto& notify = generated.allowed_commands["notify"];
  ASSERT_EQ(notify.size(), 3u);
  ASSERT_FALSE(notify[1].is_local());
  EXPECT_TRUE(notify[1].remote->pattern.matches("https://app.example.nl/"));
  EXPECT_FALSE(notify[1].remote->pattern.matches("https://app.example.nl.evil/"));
}

}  // namespace
}  // namespace velomir::config::tools
