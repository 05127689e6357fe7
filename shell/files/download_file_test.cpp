// The files of a download in a real folder: the user's files are never replaced, the
// private folder goes away, and a folder that can't be written says so.
#include "shell/files/download_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <glib.h>

namespace velomir::shell::files {
namespace {

class DownloadFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    gchar* made = g_dir_make_tmp("velomir-download-test-XXXXXX", nullptr);
    ASSERT_NE(made, nullptr);
    folder_ = made;
    g_free(made);
  }
  void TearDown() override {
    chmod(folder_.c_str(), 0700);
    gchar* command = g_strdup_printf("rm -rf '%s'", folder_.c_str());
    (void)system(command);
    g_free(command);
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  static void write(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    GDir* dir = g_dir_open(folder_.c_str(), 0, nullptr);
    while (const char* name = g_dir_read_name(dir)) names.emplace_back(name);
    g_dir_close(dir);
    std::sort(names.begin(), names.end());
    return names;
  }

  // A complete download in its private folder, as the engine leaves it.
  std::string complete_download(const std::string& text) {
    Result<std::string> partial = make_partial_folder(folder_);
    EXPECT_TRUE(partial) << partial.error().message;
    partial_folders_.push_back(*partial);
    std::string file = *partial + "/file";
    write(file, text);
    return file;
  }

  std::string folder_;
  std::vector<std::string> partial_folders_;
};

TEST_F(DownloadFolder, TakenNamesGetTheNextNumberAndStayUntouched) {
  write(path("verslag.txt"), "van de gebruiker");
  Result<std::string> first = publish_download(complete_download("een"), folder_, "verslag.txt");
  Result<std::string> second = publish_download(complete_download("twee"), folder_, "verslag.txt");
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(*first, path("verslag (1).txt"));
  EXPECT_EQ(*second, path("verslag (2).txt"));
  EXPECT_EQ(read(path("verslag.txt")), "van de gebruiker");
  EXPECT_EQ(read(*first), "een");
  EXPECT_EQ(read(*second), "twee");

  for (const std::string& partial : partial_folders_) remove_partial_folder(partial);
  EXPECT_EQ(entries(), (std::vector<std::string>{"verslag (1).txt", "verslag (2).txt", "verslag.txt"}));
}

TEST_F(DownloadFolder, ANameTakenByAFolderOrALinkIsNotReplacedEither) {
  ASSERT_EQ(mkdir(path("rapport.pdf").c_str(), 0755), 0);
  ASSERT_EQ(symlink("/nonexistent", path("rapport (1).pdf").c_str()), 0);
  Result<std::string> saved = publish_download(complete_download("pdf"), folder_, "rapport.pdf");
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, path("rapport (2).pdf"));
}

TEST_F(DownloadFolder, SavedFilesAreNeverExecutable) {
  std::string file = complete_download("#!/bin/sh\n");
  chmod(file.c_str(), 0755);
  Result<std::string> saved = publish_download(file, folder_, "invoice.pdf.sh");
  ASSERT_TRUE(saved) << saved.error().message;
  struct stat info {};
  ASSERT_EQ(stat(saved->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0111, 0u);
}

TEST_F(DownloadFolder, PrivateFolderIsHiddenPrivateAndRemovedWithWhatIsLeftInIt) {
  Result<std::string> partial = make_partial_folder(folder_);
  ASSERT_TRUE(partial);
  gchar* base = g_path_get_basename(partial->c_str());
  EXPECT_EQ(base[0], '.');
  g_free(base);
  struct stat info {};
  ASSERT_EQ(stat(partial->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  write(*partial + "/rapport.pdf.wkdownload", "half");
  remove_partial_folder(*partial);
  EXPECT_TRUE(entries().empty());
}

TEST_F(DownloadFolder, AReadOnlyFolderIsAnError) {
  ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
  // Root writes to any folder of a writable file system; /proc takes no folders at all.
  EXPECT_FALSE(make_partial_folder(geteuid() == 0 ? "/proc" : folder_));
}

}  // namespace
}  // namespace velomir::shell::files
