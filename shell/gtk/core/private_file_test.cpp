// The app's small state files in a real folder: what is read, what is refused, and
// how a save lands.
#include "shell/gtk/core/private_file.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <glib.h>

namespace velomir::shell::gtk {
namespace {

class PrivateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    gchar* made = g_dir_make_tmp("velomir-private-file-test-XXXXXX", nullptr);
    ASSERT_NE(made, nullptr);
    folder_ = made;
    g_free(made);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  static mode_t mode_of(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
  }

  std::string folder_;
};

TEST_F(PrivateFile, ReadsOnlyRegularFilesWithinTheLimit) {
  std::ofstream(path("four")) << "abcd";
  std::filesystem::create_directory(path("folder"));
  std::filesystem::create_symlink(path("four"), path("link"));
  struct Case {
    const char* name;
    std::size_t limit;
    std::optional<std::string> expected;
  } cases[] = {
      {"four", 4, "abcd"},
      {"four", 3, std::nullopt},       // larger than the limit: not even read
      {"missing", 100, std::nullopt},
      {"folder", 100, std::nullopt},   // not a regular file
      {"link", 4, "abcd"},             // a link to a regular file is read through
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_private_file(path(c.name), c.limit), c.expected) << c.name << " " << c.limit;
  }
}

TEST_F(PrivateFile, WritesIntoNewFoldersOnlyTheUserCanEnterAndReplacesWhole) {
  const std::string file = path("state/com.example/window-main.state");
  ASSERT_TRUE(write_private_file(file, "first"));
  EXPECT_EQ(read_private_file(file, 100), "first");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(path("state/com.example")), 0700u);

  ASSERT_TRUE(write_private_file(file, "second, longer"));
  EXPECT_EQ(read_private_file(file, 100), "second, longer");
  // Nothing left beside it from the save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("state/com.example")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(PrivateFile, AFolderThatCantBeMadeFailsTheSave) {
  std::ofstream(path("plain")) << "x";
  EXPECT_FALSE(write_private_file(path("plain/inside/file"), "text"));
}

}  // namespace
}  // namespace velomir::shell::gtk
