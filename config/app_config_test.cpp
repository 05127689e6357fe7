#include "config/app_config.hpp"

#include <gtest/gtest.h>

namespace velomir::config {
namespace {

TEST(Configuration, IdentityAndPolicy) {
  shell::Config config = configuration();
  EXPECT_EQ(config.product_name, "VeloMir");
  EXPECT_EQ(config.main_binary_name, "velomir");
  EXPECT_EQ(config.version, "0.1.2");
  EXPECT_EQ(config.identifier, "com.fennivox.velomir");
  EXPECT_TRUE(config.with_global_bridge);
  EXPECT_FALSE(config.freeze_prototype);
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data:; connect-src velomir-ipc: http://velomir-ipc.localhost; "
            "frame-ancestors 'none'");
  EXPECT_EQ(config.icons.size(), 6u);
}

TEST(PackageInfo, VersionIsParsedAndDescriptionExact) {
  Result<shell::PackageInfo> info = package_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name, "VeloMir");
  EXPECT_EQ(info->package_name, "velomir-app");
  EXPECT_EQ(info->authors, "");
  EXPECT_EQ(info->version.major, 0u);
  EXPECT_EQ(info->version.minor, 1u);
  EXPECT_EQ(info->version.patch, 2u);
  EXPECT_EQ(info->version.pre_release, "");
  EXPECT_EQ(info->version.build, "");
  EXPECT_EQ(info->description.size(), 118u);
}

TEST(SemanticVersion, ParsesAndRejects) {
  Result<shell::SemanticVersion> full = parse_semantic_version("1.20.3-rc.1+build.5");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->major, 1u);
  EXPECT_EQ(full->minor, 20u);
  EXPECT_EQ(full->patch, 3u);
  EXPECT_EQ(full->pre_release, "rc.1");
  EXPECT_EQ(full->build, "build.5");
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "a.b.c", "1..3", "1.2.-3"}) {
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
  }
}

}  // namespace
}  // namespace velomir::config
