// The Debian package as cpack builds it: its control fields, the dependencies
// dpkg-shlibdeps computed, the files it holds, and no maintainer scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "config/app_config.hpp"
#include "packaging/tests/package_layout.hpp"
#include "tests/fixtures/notification_server/temp_dir.hpp"

namespace velomir::packaging {
namespace {

namespace fs = std::filesystem;

class DebPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test_fixtures::TempDir(test_fixtures::TempDir::create("velomir-deb-").value());
    log_ = new std::string;
    deb_ = new std::string(build_deb(folder_->path() + "/out", log_));
  }
  static void TearDownTestSuite() {
    delete deb_;
    delete log_;
    delete folder_;
  }
  void SetUp() override { ASSERT_FALSE(deb_->empty()) << *log_; }

  static std::string field(const std::string& name) {
    CommandResult read = run_command({"dpkg-deb", "--field", *deb_, name});
    std::string value = read.output;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  // The package's own scratch area, for extracting into.
  static std::string scratch(const std::string& name) {
    std::string path = folder_->path() + "/" + name;
    fs::create_directories(path);
    return path;
  }

  static inline test_fixtures::TempDir* folder_ = nullptr;
  static inline std::string* log_ = nullptr;
  static inline std::string* deb_ = nullptr;
};

TEST_F(DebPackage, ControlFieldsNameTheApplication) {
  std::string architecture = run_command({"dpkg", "--print-architecture"}).output;
  architecture.erase(architecture.find_last_not_of('\n') + 1);
  struct Case {
    const char* name;
    std::string value;
  };
  const Case cases[] = {
      {"Package", "velomir"},
      {"Version", std::string(config::kVersion)},
      {"Architecture", architecture},
      {"Section", "web"},
      {"Priority", "optional"},
  };
  for (const Case& expected : cases) EXPECT_EQ(field(expected.name), expected.value) << expected.name;
  EXPECT_NE(field("Maintainer").find('@'), std::string::npos) << field("Maintainer");
  // The long description is the package information's description.
  EXPECT_NE(field("Description").find(std::string(config::kDescription)), std::string::npos)
      << field("Description");
  EXPECT_EQ(fs::path(*deb_).filename().string(),
            "velomir_" + std::string(config::kVersion) + "_" + architecture + ".deb");
}

TEST_F(DebPackage, DependsOnThePackagesOfTheLinkedLibraries) {
  CommandResult info = run_command({"dpkg-deb", "--info", *deb_});
  ASSERT_EQ(info.status, 0) << info.output;
  ASSERT_NE(info.output.find(" Depends: "), std::string::npos) << info.output;
  const std::string depends = field("Depends");
  for (const char* package : {"libc6 ", "libstdc++6 ", "libglib2.0-0 ", "libgtk-4-1 ",
                              "libwebkitgtk-6.0-4 ", "libenchant-2-2 ", "libcurl4 "}) {
    EXPECT_NE((depends + ",").find(std::string(package) + "(>="), std::string::npos)
        << package << " in " << depends;
  }
  // The default engine is a program VeloMir starts, which no library names.
  EXPECT_NE((", " + depends + ",").find(", chromium,"), std::string::npos) << depends;
}

// Video: the engine's GStreamer needs these decoders for H.264/AAC and VP8/VP9/Opus.
// Without a GPU: Mesa's EGL driver, without which WebKitGTK doesn't start. Spelling:
// the Dutch dictionary, for the Dutch that is checked in every locale. Chromium's own
// prompts in the user's language: its translations.
TEST_F(DebPackage, RecommendsTheVideoDecodersMesaTheDutchDictionaryAndChromiumsTranslations) {
  const std::string recommends = field("Recommends") + ",";
  for (const char* package : {"gstreamer1.0-plugins-good,", "gstreamer1.0-plugins-bad,", "gstreamer1.0-libav,",
                              "libgl1-mesa-dri,", "hunspell-nl,", "chromium-l10n,"}) {
    EXPECT_NE(recommends.find(package), std::string::npos) << package << " in " << recommends;
  }
}

TEST_F(DebPackage, HoldsTheInstalledFilesOwnedByRoot) {
  CommandResult contents = run_command({"dpkg-deb", "--contents", *deb_});
  ASSERT_EQ(contents.status, 0) << contents.output;
  std::set<std::string> files;
  for (const std::string& line : lines(contents.output)) {
    std::istringstream columns(line);
    std::string mode, owner, size, date, time, path;
    columns >> mode >> owner >> size >> date >> time >> path;
    SCOPED_TRACE(line);
    EXPECT_EQ(owner, "root/root");
    ASSERT_EQ(path.rfind("./usr/", 0), 0u);
    if (mode.front() != '-') continue;
    std::string relative = path.substr(std::string("./usr/").size());
    files.insert(relative);
    EXPECT_EQ(mode, relative == "bin/velomir" ? "-rwxr-xr-x" : "-rw-r--r--");
  }
  EXPECT_EQ(files, expected_files());
}

TEST_F(DebPackage, HasNoMaintainerScripts) {
  std::string control = scratch("control");
  CommandResult extracted = run_command({"dpkg-deb", "--control", *deb_, control});
  ASSERT_EQ(extracted.status, 0) << extracted.output;
  std::set<std::string> members;
  for (const auto& entry : fs::directory_iterator(control)) members.insert(entry.path().filename());
  EXPECT_EQ(members, (std::set<std::string>{"control", "md5sums"}));
  // Every file is checksummed.
  std::string md5sums = read_file(control + "/md5sums");
  for (const std::string& file : expected_files()) {
    EXPECT_NE(md5sums.find("  usr/" + file + "\n"), std::string::npos) << file;
  }
}

TEST_F(DebPackage, ShipsAStrippedExecutable) {
  std::string root = scratch("root");
  CommandResult extracted = run_command({"dpkg-deb", "--extract", *deb_, root});
  ASSERT_EQ(extracted.status, 0) << extracted.output;
  CommandResult sections = run_command({"readelf", "--section-headers", root + "/usr/bin/velomir"});
  ASSERT_EQ(sections.status, 0) << sections.output;
  EXPECT_NE(sections.output.find(".text"), std::string::npos);
  EXPECT_EQ(sections.output.find(".debug_info"), std::string::npos);
  EXPECT_EQ(sections.output.find(".symtab"), std::string::npos);
}

}  // namespace
}  // namespace velomir::packaging
