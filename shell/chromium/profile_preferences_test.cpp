// The preferences VeloMir keeps in its Chromium profile, over real files.
#include "shell/chromium/profile_preferences.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

namespace velomir::shell::chromium {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder of its own. The profile lies two levels below it, so its
// parent folders are missing until the tested function or write_preferences makes them.
class ProfilePreferences : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/velomir-profile-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    profile_ = root_ + "/data/chromium";
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string preferences_file() const { return profile_ + "/Default/Preferences"; }
  void write_preferences(const std::string& text) {
    fs::create_directories(profile_ + "/Default");
    std::ofstream(preferences_file()) << text;
  }
  nlohmann::json read_preferences() const {
    std::ifstream in(preferences_file());
    // Text that doesn't parse gives a discarded value here instead of an exception.
    return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                                 nullptr, false);
  }
  // The argument is const, so a lookup can't add a missing key: the preferences must hold all of
  // these paths.
  static void expect_kept(const nlohmann::json& preferences) {
    EXPECT_EQ(preferences["net"]["network_prediction_options"], 2);
    EXPECT_EQ(preferences["translate"]["enabled"], false);
    EXPECT_EQ(preferences["credentials_enable_service"], false);
    EXPECT_EQ(preferences["profile"]["password_manager_enabled"], false);
    EXPECT_EQ(preferences["autofill"]["profile_enabled"], false);
    EXPECT_EQ(preferences["autofill"]["credit_card_enabled"], false);
  }

  std::string root_;
  std::string profile_;
};

TEST_F(ProfilePreferences, AFreshProfileGetsThemInPrivateFolders) {
  ASSERT_TRUE(keep_profile_preferences(profile_));
  expect_kept(read_preferences());
  struct stat info {};
  ASSERT_EQ(stat(preferences_file().c_str(), &info), 0);
  // The mask drops the file type bits that st_mode carries beside the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(profile_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// "translate" is a boolean where an object belongs, so it is replaced to make room for "enabled".
// "profile" and "net" are objects already: they take the kept values and hold on to "name" and
// "x". Under "browser" only app_window_placement goes, while window_placement stays.
TEST_F(ProfilePreferences, WhatChromiumStoredStaysAndOddShapesAreReplaced) {
  write_preferences(R"({"browser":{"window_placement":{"top":10},"app_window_placement":{"_crx_x":{"top":5}}},
                        "translate":true,
                        "profile":{"password_manager_enabled":true,"name":"Persoon 1"},"net":{"x":1}})");
  ASSERT_TRUE(keep_profile_preferences(profile_));
  nlohmann::json preferences = read_preferences();
  expect_kept(preferences);
  EXPECT_EQ(preferences["browser"]["window_placement"]["top"], 10);
  EXPECT_FALSE(preferences["browser"].contains("app_window_placement"));
  EXPECT_EQ(preferences["profile"]["name"], "Persoon 1");
  EXPECT_EQ(preferences["net"]["x"], 1);
}

// The unfinished JSON doesn't parse, so the first call starts from an empty object and writes the
// kept values. The second call finds each value equal already and returns before it writes.
TEST_F(ProfilePreferences, ADamagedFileStartsAfreshAndAKeptOneIsNotWrittenAgain) {
  write_preferences("{\"net\": [unfinished");
  ASSERT_TRUE(keep_profile_preferences(profile_));
  expect_kept(read_preferences());

  const auto written = fs::last_write_time(preferences_file());
  struct stat before {};
  ASSERT_EQ(stat(preferences_file().c_str(), &before), 0);
  ASSERT_TRUE(keep_profile_preferences(profile_));
  struct stat after {};
  ASSERT_EQ(stat(preferences_file().c_str(), &after), 0);
  // A new file put in the old one's place would have another inode; the modification time below
  // also shows a write into the same file.
  EXPECT_EQ(after.st_ino, before.st_ino) << "replaced although nothing changed";
  EXPECT_EQ(fs::last_write_time(preferences_file()), written);
}

}  // namespace
}  // namespace velomir::shell::chromium
