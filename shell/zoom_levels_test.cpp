// Zoom remembered per origin, and its file: what is written reads back the same, and a
// file that is damaged in any way counts as none.
#include "shell/zoom_levels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace velomir::shell {
namespace {

url::Origin origin_of(const std::string& address) { return url::parse(address)->origin(); }

TEST(ZoomLevels, RemembersALevelPerOrigin) {
  ZoomLevels levels;
  const url::Origin app = origin_of("https://app.example/notebooks/1");
  const url::Origin sign_in = origin_of("https://login.example:8443/");
  EXPECT_DOUBLE_EQ(levels.level_for(app), 1.0);
  EXPECT_TRUE(levels.remember(app, 1.25));
  EXPECT_TRUE(levels.remember(sign_in, 0.9));
  EXPECT_DOUBLE_EQ(levels.level_for(app), 1.25);
  EXPECT_DOUBLE_EQ(levels.level_for(origin_of("https://app.example/other")), 1.25);
  EXPECT_DOUBLE_EQ(levels.level_for(sign_in), 0.9);
  // Another scheme or port is another origin.
  EXPECT_DOUBLE_EQ(levels.level_for(origin_of("http://app.example/")), 1.0);
  EXPECT_DOUBLE_EQ(levels.level_for(origin_of("https://login.example/")), 1.0);
}

TEST(ZoomLevels, HundredPercentForgetsAndTheSameLevelChangesNothing) {
  ZoomLevels levels;
  const url::Origin app = origin_of("https://app.example/");
  EXPECT_FALSE(levels.remember(app, 1.0));  // nothing to forget
  EXPECT_TRUE(levels.remember(app, 1.5));
  EXPECT_FALSE(levels.remember(app, 1.5));
  // What the engine hands back has gone through a float.
  EXPECT_FALSE(levels.remember(app, 1.5000000000000002));
  EXPECT_TRUE(levels.remember(app, 0.6700000166893005));
  EXPECT_DOUBLE_EQ(levels.level_for(app), 0.67);
  EXPECT_TRUE(levels.remember(app, 1.0));
  EXPECT_EQ(levels.size(), 0u);
  EXPECT_DOUBLE_EQ(levels.level_for(app), 1.0);
}

TEST(ZoomLevels, OpaqueOriginsAreNeverRemembered) {
  ZoomLevels levels;
  for (const char* address : {"about:blank", "data:text/html,x", "velomir://localhost/index.html",
                              "file:///tmp/page.html"}) {
    SCOPED_TRACE(address);
    const url::Origin opaque = origin_of(address);
    EXPECT_FALSE(levels.remember(opaque, 2.0));
    EXPECT_DOUBLE_EQ(levels.level_for(opaque), 1.0);
  }
  EXPECT_EQ(levels.size(), 0u);
}

TEST(ZoomLevels, LevelsOutsideTheLadderAreBroughtInside) {
  ZoomLevels levels;
  const url::Origin app = origin_of("https://app.example/");
  EXPECT_TRUE(levels.remember(app, 9.0));
  EXPECT_DOUBLE_EQ(levels.level_for(app), 3.0);
  EXPECT_TRUE(levels.remember(app, 0.01));
  EXPECT_DOUBLE_EQ(levels.level_for(app), 0.3);
  EXPECT_FALSE(levels.remember(app, std::nan("")));
  EXPECT_DOUBLE_EQ(levels.level_for(app), 0.3);
}

TEST(ZoomLevels, TheLevelChosenLongestAgoMakesRoom) {
  ZoomLevels levels;
  auto site = [](std::size_t n) { return origin_of("https://site" + std::to_string(n) + ".example/"); };
  for (std::size_t n = 0; n < ZoomLevels::kMaxOrigins; ++n) ASSERT_TRUE(levels.remember(site(n), 1.1));
  // Choosing again counts as the latest choice.
  ASSERT_TRUE(levels.remember(site(0), 1.25));
  ASSERT_TRUE(levels.remember(site(ZoomLevels::kMaxOrigins), 2.0));
  EXPECT_EQ(levels.size(), ZoomLevels::kMaxOrigins);
  EXPECT_DOUBLE_EQ(levels.level_for(site(1)), 1.0);  // the oldest choice, forgotten
  EXPECT_DOUBLE_EQ(levels.level_for(site(0)), 1.25);
  EXPECT_DOUBLE_EQ(levels.level_for(site(2)), 1.1);
  EXPECT_DOUBLE_EQ(levels.level_for(site(ZoomLevels::kMaxOrigins)), 2.0);
}

TEST(ZoomLevelsFile, WhatIsWrittenReadsBackTheSame) {
  ZoomLevels levels;
  ASSERT_TRUE(levels.remember(origin_of("https://app.example/"), 1.25));
  ASSERT_TRUE(levels.remember(origin_of("http://127.0.0.1:8080/"), 0.67));
  ASSERT_TRUE(levels.remember(origin_of("https://[::1]:9000/"), 3.0));
  ASSERT_TRUE(levels.remember(origin_of("https://xn--bcher-kva.example/"), 0.3));
  const std::string text = levels.serialize();
  EXPECT_EQ(text,
            "velomir-zoom-levels 1\n"
            "https://app.example 1.25\n"
            "http://127.0.0.1:8080 0.67\n"
            "https://[::1]:9000 3\n"
            "https://xn--bcher-kva.example 0.3\n");
  Result<ZoomLevels> read = parse_zoom_levels(text);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->serialize(), text);
  EXPECT_DOUBLE_EQ(read->level_for(origin_of("http://127.0.0.1:8080/x")), 0.67);
  // No levels at all is a file too.
  Result<ZoomLevels> empty = parse_zoom_levels(ZoomLevels().serialize());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0u);
}

TEST(ZoomLevelsFile, ADamagedFileCountsAsNone) {
  const std::string header = "velomir-zoom-levels 1\n";
  const std::string good = "https://app.example 1.25\n";
  std::string too_long = header;
  for (std::size_t n = 0; n <= ZoomLevels::kMaxOrigins; ++n) {
    too_long += "https://site" + std::to_string(n) + ".example 1.1\n";
  }
  const std::string cases[] = {
      "",
      "\n",
      good,                                             // no header
      "velomir-zoom-levels 2\n" + good,                 // a later format
      header + "https://app.example 1.25",              // cut short
      header + good + "https://app.exam",               // cut short in a line
      header + "https://app.example\n",                 // no level
      header + "https://app.example \n",
      header + "https://app.example  1.25\n",
      header + "https://app.example 1.25 \n",
      header + "https://app.example 1,25\n",
      header + "https://app.example 1.25x\n",
      header + "https://app.example +1.25\n",
      header + "https://app.example 0x1p0\n",
      header + "https://app.example nan\n",
      header + "https://app.example inf\n",
      header + "https://app.example 1e400\n",
      header + "https://app.example 5\n",               // off the ladder
      header + "https://app.example 0.1\n",
      header + "https://app.example -1.25\n",
      header + "https://app.example 1\n",               // 100 % is never written
      header + "https://app.example 1.255\n",           // finer than the ladder
      header + "https://app.example/ 1.25\n",           // an address, not an origin
      header + "https://APP.example 1.25\n",            // not as serialized
      header + "https://app.example:443 1.25\n",
      header + "app.example 1.25\n",
      header + "null 1.25\n",
      header + "about:blank 1.25\n",
      header + "velomir://localhost 1.25\n",            // opaque
      header + " 1.25\n",
      header + good + good,                             // twice
      header + good + "\n",                             // a blank line
      header + "https://app.example\t1.25\n",
      header + "https://app.example 1.25\r\n",
      too_long,
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 120));
    EXPECT_FALSE(parse_zoom_levels(text));
  }
  ASSERT_TRUE(parse_zoom_levels(header + good));
}

}  // namespace
}  // namespace velomir::shell
