#include "shell/linux/engine_choice.hpp"

#include <gtest/gtest.h>

namespace velomir::shell::linux_engine {
namespace {

const Result<std::string> kInstalled = std::string("/usr/bin/chromium");
const Result<std::string> kMissing =
    fail("Chromium was not found on PATH: install the Debian package chromium (or set VELOMIR_CHROMIUM to its path)");
const Result<std::string> kOverrideMissing = fail("VELOMIR_CHROMIUM names \"/nonexistent\", which is not an executable file");

TEST(EngineChoice, UnsetTakesChromiumWhenInstalledAndSaysHowToChooseWebKit) {
  for (const std::optional<std::string>& unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
    Result<EngineChoice> installed = choose_engine(unset, kInstalled);
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->engine, Engine::kChromium);
    EXPECT_EQ(installed->chromium, "/usr/bin/chromium");
    EXPECT_EQ(installed->reason, "engine: Chromium (/usr/bin/chromium); VELOMIR_ENGINE=webkit runs WebKitGTK");

    Result<EngineChoice> missing = choose_engine(unset, kMissing);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->engine, Engine::kWebKit);
    EXPECT_EQ(missing->reason, "engine: WebKitGTK (the Chromium engine needs the Debian package chromium)");
  }
}

// What was asked for needs no word.
TEST(EngineChoice, ARequestIsFollowedWithoutALine) {
  Result<EngineChoice> webkit = choose_engine("webkit", kInstalled);
  ASSERT_TRUE(webkit);
  EXPECT_EQ(webkit->engine, Engine::kWebKit);
  EXPECT_EQ(webkit->reason, "");

  Result<EngineChoice> chromium = choose_engine("chromium", kInstalled);
  ASSERT_TRUE(chromium);
  EXPECT_EQ(chromium->engine, Engine::kChromium);
  EXPECT_EQ(chromium->reason, "");
}

TEST(EngineChoice, ARequestedEngineThatCantStartNamesThePackage) {
  Result<EngineChoice> missing = choose_engine("chromium", kMissing);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "VELOMIR_ENGINE=chromium, but Chromium can't start: " + kMissing.error().message);

  Result<EngineChoice> elsewhere = choose_engine("chromium", kOverrideMissing);
  ASSERT_FALSE(elsewhere);
  EXPECT_EQ(elsewhere.error().message, "VELOMIR_ENGINE=chromium, but Chromium can't start: " +
                                           kOverrideMissing.error().message +
                                           "; the Chromium engine needs the Debian package chromium");
}

TEST(EngineChoice, AnUnknownEngineIsRefused) {
  Result<EngineChoice> unknown = choose_engine("gecko", kInstalled);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "VELOMIR_ENGINE must be chromium or webkit, not \"gecko\"");
}

}  // namespace
}  // namespace velomir::shell::linux_engine
