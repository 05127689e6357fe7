/*
 * Checks find_chromium against real folders and files. The fixture makes a scratch folder, program
 * and folder fill it, and the tests join the results into PATH texts, with or without an override.
 * They fix the order of the search, what counts as a program, and what the error texts name. The
 * scratch folder is removed after each test.
 */
#include "shell/chromium/chromium_executable.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace velomir::shell::chromium {
namespace {

// Folders of programs under a scratch folder of the test's own.
class ChromiumExecutableTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velomir-chromium-path-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so pattern is the folder's path from
    // here on.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string program(const std::string& folder, const std::string& name, mode_t mode) {
    std::filesystem::create_directories(root_ / folder);
    const std::string path = (root_ / folder / name).string();
    std::ofstream(path) << "#!/bin/sh\n";
    // A stream creates its file without execute bits, and the umask may clear more, so the mode is
    // set explicitly.
    chmod(path.c_str(), mode);
    return path;
  }
  std::string folder(const std::string& name) {
    std::filesystem::create_directories(root_ / name);
    return (root_ / name).string();
  }

  std::filesystem::path root_;
};

TEST_F(ChromiumExecutableTest, FirstExecutableChromiumOnPath) {
  program("a", "chromium", 0644);  // not executable
  const std::string wanted = program("b", "chromium", 0755);
  // Both b and c qualify; b comes first in the PATH text and has to win.
  program("c", "chromium", 0755);
  auto found = find_chromium(std::nullopt, folder("a") + ":" + folder("b") + ":" + folder("c"));
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(found.value(), wanted);
}

TEST_F(ChromiumExecutableTest, FolderCalledChromiumIsNotTheProgram) {
  folder("a/chromium");
  const std::string wanted = program("b", "chromium", 0755);
  // The slash after b must not be doubled: the answer is compared as text with ".../b/chromium".
  auto found = find_chromium(std::nullopt, folder("a") + ":" + folder("b") + "/");
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(found.value(), wanted);
}

TEST_F(ChromiumExecutableTest, EmptyPathEntriesAreNotTheCurrentFolder) {
  const std::string here = folder("here");
  program("here", "chromium", 0755);
  const std::string previous = std::filesystem::current_path();
  // An empty entry read as the current folder would find the chromium here. The text below has
  // three: two in front and one at the end.
  std::filesystem::current_path(here);
  auto found = find_chromium(std::nullopt, "::" + folder("empty") + ":");
  std::filesystem::current_path(previous);
  EXPECT_FALSE(found.ok());
}

TEST_F(ChromiumExecutableTest, MissingNamesThePackage) {
  auto found = find_chromium(std::nullopt, folder("empty"));
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().code, ErrorCode::kNotFound);
  EXPECT_NE(found.error().message.find("Debian package chromium"), std::string::npos) << found.error().message;
  EXPECT_NE(found.error().message.find("VELOMIR_CHROMIUM"), std::string::npos) << found.error().message;
}

TEST_F(ChromiumExecutableTest, OverridePathWins) {
  program("b", "chromium", 0755);
  const std::string wanted = program("elsewhere", "chromium-dev", 0755);
  auto found = find_chromium(wanted, folder("b"));
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(found.value(), wanted);
}

TEST_F(ChromiumExecutableTest, OverrideNameIsLookedUpOnPath) {
  // A bare name with no slash. Both programs are in b, so the answer shows which name was searched
  // for.
  const std::string wanted = program("b", "chromium-beta", 0755);
  program("b", "chromium", 0755);
  auto found = find_chromium(std::string("chromium-beta"), folder("b"));
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(found.value(), wanted);
}

TEST_F(ChromiumExecutableTest, EmptyOverrideIsUnset) {
  const std::string wanted = program("b", "chromium", 0755);
  auto found = find_chromium(std::string(), folder("b"));
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(found.value(), wanted);
}

TEST_F(ChromiumExecutableTest, OverrideThatIsNoProgramIsAnError) {
  program("b", "chromium", 0755);  // never a silent fall-back to PATH
  // Four ways to fail: a path with no file, a file without execute permission, a folder, and a
  // bare name that isn't on PATH.
  for (const std::string& named : {(root_ / "missing").string(), program("c", "plain", 0644), folder("d"),
                                   std::string("no-such-chromium")}) {
    auto found = find_chromium(named, folder("b"));
    ASSERT_FALSE(found.ok()) << named;
    EXPECT_NE(found.error().message.find("VELOMIR_CHROMIUM"), std::string::npos) << found.error().message;
    EXPECT_NE(found.error().message.find(named), std::string::npos) << found.error().message;
  }
}

}  // namespace
}  // namespace velomir::shell::chromium
