// `cmake --install` into a scratch DESTDIR: every file at its path, the desktop entry
// and AppStream metainfo valid and true to the compiled-in identity, and the installed
// executable's window tied to its desktop entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <glib.h>

#include <cctype>
#include <filesystem>
#include <memory>

#include "config/app_config.hpp"
#include "packaging/tests/package_layout.hpp"
#include "tests/fixtures/notification_server/temp_dir.hpp"

namespace velomir::packaging {
namespace {

namespace fs = std::filesystem;

class InstallTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    destdir_ = new test_fixtures::TempDir(test_fixtures::TempDir::create("velomir-install-").value());
    installed_ = new CommandResult(install_into(destdir_->path()));
  }
  static void TearDownTestSuite() {
    delete installed_;
    delete destdir_;
  }
  void SetUp() override { ASSERT_EQ(installed_->status, 0) << installed_->output; }

  static std::string prefix() { return destdir_->path() + "/usr"; }
  static std::string desktop_entry() {
    return prefix() + "/share/applications/" + std::string(config::kIdentifier) + ".desktop";
  }
  static std::string metainfo() {
    return prefix() + "/share/metainfo/" + std::string(config::kIdentifier) + ".metainfo.xml";
  }

  static std::string desktop_value(const std::string& key) {
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), g_key_file_free);
    if (!g_key_file_load_from_file(file.get(), desktop_entry().c_str(), G_KEY_FILE_NONE, nullptr)) {
      return "<unreadable>";
    }
    gchar* value = g_key_file_get_string(file.get(), "Desktop Entry", key.c_str(), nullptr);
    std::string out = value ? value : "<missing>";
    g_free(value);
    return out;
  }

  static inline test_fixtures::TempDir* destdir_ = nullptr;
  static inline CommandResult* installed_ = nullptr;
};

TEST_F(InstallTree, HoldsEveryFileAtItsPathAndNothingElse) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(destdir_->path())) {
    if (!entry.is_directory()) found.insert(fs::relative(entry.path(), prefix()).string());
  }
  EXPECT_EQ(found, expected_files());

  struct stat info {};
  ASSERT_EQ(stat((prefix() + "/bin/velomir").c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXOTH) << std::oct << info.st_mode;
}

TEST_F(InstallTree, IconsAreTheGeneratedOnesInEverySize) {
  std::vector<std::string> folders = generated_icon_folders();
  ASSERT_GE(folders.size(), 9u);  // 16 to 512 pixels and the scalable drawing
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    std::string name = fs::path(source_icon(folder)).filename().string();
    std::string installed = prefix() + "/share/icons/hicolor/" + folder + "/apps/" + name;
    EXPECT_EQ(read_file(installed), read_file(source_icon(folder)));
  }
}

TEST_F(InstallTree, DesktopEntryPassesDesktopFileValidate) {
  CommandResult checked = run_command({"desktop-file-validate", desktop_entry()});
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_EQ(checked.output.find("error:"), std::string::npos) << checked.output;
  EXPECT_EQ(checked.output.find("warning:"), std::string::npos) << checked.output;
}

TEST_F(InstallTree, DesktopEntryNamesTheApplication) {
  const std::string identifier(config::kIdentifier);
  struct Case {
    const char* key;
    std::string value;
  };
  const Case cases[] = {
      {"Type", "Application"},
      {"Name", std::string(config::kProductName)},
      {"Comment", std::string(config::kDescription)},
      // %u: a launcher may hand over one address, which opens in the running app.
      {"Exec", "velomir %u"},
      {"Icon", identifier},
      {"Terminal", "false"},
      {"Categories", "Network;"},
      {"StartupNotify", "true"},
      {"StartupWMClass", identifier},
  };
  for (const Case& expected : cases) {
    EXPECT_EQ(desktop_value(expected.key), expected.value) << expected.key;
  }
  // Exec and Icon resolve to installed files.
  const std::string exec = desktop_value("Exec");
  EXPECT_TRUE(fs::exists(prefix() + "/bin/" + exec.substr(0, exec.find(' '))));
  EXPECT_TRUE(fs::exists(prefix() + "/share/icons/hicolor/scalable/apps/" + desktop_value("Icon") + ".svg"));
  EXPECT_TRUE(fs::exists(prefix() + "/share/icons/hicolor/48x48/apps/" + desktop_value("Icon") + ".png"));
}

TEST_F(InstallTree, MetainfoPassesAppstreamValidation) {
  CommandResult file = run_command({"appstreamcli", "validate", "--no-net", "--pedantic", metainfo()});
  EXPECT_EQ(file.status, 0) << file.output;
  // Not even a pedantic remark or a note ("P:", "I:").
  for (const std::string& line : lines(file.output)) {
    EXPECT_FALSE(line.size() > 2 && line[1] == ':' && std::isupper(static_cast<unsigned char>(line[0])))
        << file.output;
  }
  // The installed tree as a whole: metainfo, its desktop entry and its icon together.
  CommandResult tree = run_command({"appstreamcli", "validate-tree", "--no-net", destdir_->path()});
  EXPECT_EQ(tree.status, 0) << tree.output;
}

TEST_F(InstallTree, MetainfoDescribesThisRelease) {
  const std::string text = read_file(metainfo());
  const std::string identifier(config::kIdentifier);
  const std::string expected[] = {
      "<component type=\"desktop-application\">",
      "<id>" + identifier + "</id>",
      "<name>" + std::string(config::kProductName) + "</name>",
      "<summary>",
      "<p>" + std::string(config::kDescription) + "</p>",
      "<launchable type=\"desktop-id\">" + identifier + ".desktop</launchable>",
      "<release version=\"" + std::string(config::kVersion) + "\" date=\"",
      "<caption>",
      "<image>https://",
      "<binary>velomir</binary>",
  };
  for (const std::string& part : expected) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
}

// The desktop ties a window to its entry by the application id (Wayland, and GTK's
// _GTK_APPLICATION_ID on X11) or by WM_CLASS against StartupWMClass: all must agree.
TEST_F(InstallTree, InstalledExecutableShowsAWindowTiedToItsEntry) {
  RunningWindow window = show_window(prefix() + "/bin/velomir");
  ASSERT_TRUE(window.shown) << window.log;
  const std::string wm_class = desktop_value("StartupWMClass");
  EXPECT_NE(window.wm_class.find("\"" + wm_class + "\""), std::string::npos) << window.wm_class;
  EXPECT_NE(window.application_id.find("\"" + std::string(config::kIdentifier) + "\""),
            std::string::npos)
      << window.application_id;
}

}  // namespace
}  // namespace velomir::packaging
