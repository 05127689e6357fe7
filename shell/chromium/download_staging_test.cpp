#include "shell/chromium/download_staging.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <glib.h>

#include <gtest/gtest.h>

namespace velomir::shell::chromium {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

class DownloadStaging : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velomir-staging-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { (void)std::system(("rm -rf '" + root_ + "'").c_str()); }
  std::string root_;
};

TEST_F(DownloadStaging, TheFolderIsPrivateAndStartsEmpty) {
  Result<std::string> staging = prepare_staging_folder(root_ + "/profile");
  ASSERT_TRUE(staging) << staging.error().message;
  struct stat info {};
  ASSERT_EQ(lstat(staging->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  write_file(staged_file(*staging, "left-over"), "half");
  Result<std::string> again = prepare_staging_folder(root_ + "/profile");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *staging);
  EXPECT_FALSE(exists(staged_file(*staging, "left-over")));
}

TEST_F(DownloadStaging, OnlyChromiumsIdsNameStagedFiles) {
  EXPECT_TRUE(is_download_id("857ce6d4-6712-4c14-8efa-8aaf6549b984"));
  for (const char* id : {"", "..", "../x", "a/b", "abc.def", "857ce6d4 6712", "g"}) {
    EXPECT_FALSE(is_download_id(id)) << id;
  }
}

TEST_F(DownloadStaging, RemovingADownloadTakesItsFilesOnly) {
  Result<std::string> staging = prepare_staging_folder(root_);
  ASSERT_TRUE(staging);
  write_file(*staging + "/abc-1", "a");
  write_file(*staging + "/abc-1.crdownload", "b");
  write_file(*staging + "/abc-12", "c");
  remove_staged(*staging, "abc-1");
  EXPECT_FALSE(exists(*staging + "/abc-1"));
  EXPECT_FALSE(exists(*staging + "/abc-1.crdownload"));
  EXPECT_TRUE(exists(*staging + "/abc-12"));
  remove_staged(*staging, "..");
  EXPECT_TRUE(exists(*staging + "/abc-12"));
}

TEST_F(DownloadStaging, AMoveNeverReplacesAFile) {
  write_file(root_ + "/staged", "nieuw");
  mkdir((root_ + "/beside").c_str(), 0700);
  write_file(root_ + "/beside/taken.txt", "van de gebruiker");
  EXPECT_FALSE(move_staged(root_ + "/staged", root_ + "/beside", "taken.txt"));
  EXPECT_EQ(read_file(root_ + "/beside/taken.txt"), "van de gebruiker");
  Result<std::string> moved = move_staged(root_ + "/staged", root_ + "/beside", "free.txt");
  ASSERT_TRUE(moved) << moved.error().message;
  EXPECT_EQ(*moved, root_ + "/beside/free.txt");
  EXPECT_EQ(read_file(*moved), "nieuw");
  EXPECT_FALSE(exists(root_ + "/staged"));
}

// /dev/shm is another file system than /tmp on most machines: the file is copied.
TEST_F(DownloadStaging, AMoveAcrossFileSystemsCopiesAndRemovesTheStagedFile) {
  char pattern[] = "/dev/shm/velomir-staging-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) GTEST_SKIP() << "no /dev/shm";
  const std::string other = pattern;
  write_file(root_ + "/staged", "over de grens");
  Result<std::string> moved = move_staged(root_ + "/staged", other, "file.bin");
  ASSERT_TRUE(moved) << moved.error().message;
  EXPECT_EQ(read_file(*moved), "over de grens");
  EXPECT_FALSE(exists(root_ + "/staged"));
  (void)std::system(("rm -rf '" + other + "'").c_str());
}

TEST_F(DownloadStaging, OnlyRegularFilesMove) {
  symlink("/etc/passwd", (root_ + "/staged").c_str());
  EXPECT_FALSE(move_staged(root_ + "/staged", root_, "passwd"));
  EXPECT_FALSE(exists(root_ + "/passwd"));
}

// Runs the default main context until `count` names were told, or a deadline that only
// ends a hung test passed.
bool wait_for(const std::vector<std::pair<std::string, bool>>& told, std::size_t count) {
  bool late = false;
  const guint deadline = g_timeout_add_seconds(10, [](gpointer late) {
    *static_cast<bool*>(late) = true;
    return G_SOURCE_REMOVE;
  }, &late);
  while (told.size() < count && !late) g_main_context_iteration(nullptr, TRUE);
  if (!late) g_source_remove(deadline);
  return told.size() >= count;
}

// Chromium writes "<id>.crdownload", renames it to "<id>", and after a cancel can still
// make an empty "<id>": the watch tells of each as it happens.
TEST_F(DownloadStaging, TheWatchTellsOfEachFileMadeFinishedOrRenamedIntoPlace) {
  Result<std::string> staging = prepare_staging_folder(root_);
  ASSERT_TRUE(staging);
  std::vector<std::pair<std::string, bool>> told;
  Result<std::unique_ptr<StagingWatch>> watch =
      StagingWatch::start(*staging, [&told](const std::string& name, bool whole) { told.emplace_back(name, whole); });
  ASSERT_TRUE(watch) << watch.error().message;
  const std::string id = "857ce6d4-6712-4c14-8efa-8aaf6549b984";

  write_file(*staging + "/" + id + ".crdownload", "stuk");
  ASSERT_TRUE(wait_for(told, 2));
  ASSERT_EQ(std::rename((*staging + "/" + id + ".crdownload").c_str(), (*staging + "/" + id).c_str()), 0);
  ASSERT_TRUE(wait_for(told, 3));
  EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{
                      {id + ".crdownload", false}, {id + ".crdownload", true}, {id, true}}));

  // A file renamed into the folder from beside it is told as whole at once.
  write_file(root_ + "/beside", "naast");
  ASSERT_EQ(std::rename((root_ + "/beside").c_str(), (*staging + "/later").c_str()), 0);
  ASSERT_TRUE(wait_for(told, 4));
  EXPECT_EQ(told.back(), (std::pair<std::string, bool>{"later", true}));
}

}  // namespace
}  // namespace velomir::shell::chromium
